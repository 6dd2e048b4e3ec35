/*
 * Copies texts one by one, in index order, into a TStringList and back out as strings that outlive
 * the list.
 */
#include "testsupport/StringLists.h"

namespace ombrelis {

TStringList ListOf(const Strings& texts) {
  TStringList list;
  for (const std::string& text : texts) list.Add(AnsiString(text));
  return list;
}

Strings TextsOf(const TStringList& list) {
  Strings texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

}  // namespace ombrelis
