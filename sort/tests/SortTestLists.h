#pragma once
// Plain texts in and out of string lists, so that sort tests read as lists of strings.

#include <string>
#include <vector>

#include "platform/StringList.h"

using namespace ombrelis;

using Strings = std::vector<std::string>;

inline TStringList ListOf(const Strings& texts) {
  TStringList list;
  for (const std::string& text : texts) list.Add(AnsiString(text));
  return list;
}

inline Strings TextsOf(const TStringList& list) {
  Strings texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

// The texts as the sort routine leaves them.
template <typename SortRoutine>
Strings SortedBy(SortRoutine sort, const Strings& input, int32_t depth, uint8_t direction) {
  TStringList list = ListOf(input);
  sort(list, depth, direction);
  return TextsOf(list);
}
