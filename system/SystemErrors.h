#pragma once
// French wording of the system errors that the programs can meet; a value without a wording of its
// own is named by its number, never in the English of the C library.

#include <string>

namespace ombrelis {

std::string SystemErrorText(int error);

}  // namespace ombrelis
