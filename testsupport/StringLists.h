#pragma once
// Plain texts in and out of string lists, so that tests read as lists of strings.

#include <string>
#include <vector>

#include "strings/StringList.h"

namespace ombrelis {

using Strings = std::vector<std::string>;

TStringList ListOf(const Strings& texts);
Strings TextsOf(const TStringList& list);

}  // namespace ombrelis
