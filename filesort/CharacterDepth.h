#pragma once
// A depth that counts characters of UTF-8 text, for the window's orderings, whose routines count
// bytes: a line is cut after its first N characters, never within one (a well-formed character is
// whole, a byte that belongs to none is a character of its own, as the collation reads it), and the
// routines order the cut copies whole. Each line then takes the place of a copy cut from it, the
// lines with the same copy in their input order, so a stable routine stays stable.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "strings/StringList.h"

namespace ombrelis {

// The bytes of text's first `characters` characters (none when characters is below 1).
std::string_view FirstCharacters(std::string_view text, int32_t characters);

class CharacterCut {
 public:
  // Holds the copies of lines cut to `characters`; lines must stay as they are until Restore.
  CharacterCut(const TStringList& lines, int32_t characters);
  // The same with the copies cut to their first `bytes` bytes (none below 1), for text whose
  // characters are bytes.
  static CharacterCut ToBytes(const TStringList& lines, int32_t bytes);

  // The copies, to sort in place.
  TStringList& Copies() { return copies_; }
  // Puts in lines (the list given above) each line where the sort put a copy cut from it.
  void Restore(TStringList& lines) const;

 private:
  using Cut = std::string_view (*)(std::string_view text, int32_t length);
  CharacterCut(const TStringList& lines, int32_t length, Cut cut);

  TStringList copies_;
  // By copy: the lines cut to it, in input order.
  std::unordered_map<std::string_view, std::vector<int32_t>> linesByCopy_;
};

}  // namespace ombrelis
