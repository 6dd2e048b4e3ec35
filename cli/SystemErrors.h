#pragma once
// French wording of the system errors that reading and writing files can meet.

#include <string>

std::string SystemErrorText(int error);
