#pragma once
// French wording of the system errors that reading and writing files, and starting threads, can meet.

#include <string>

namespace ombrelis {

std::string SystemErrorText(int error);

}  // namespace ombrelis
