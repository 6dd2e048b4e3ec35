#pragma once
// What decides the order of a sort: the ordering that compares two strings, how many of their first
// characters it looks at, and the direction. Every sort, check and measurement takes its key as one
// value, so that the three cannot be handed over apart and disagree on the way. A key that looks at
// a field of a line, or at several in turn, grows from this one.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace ombrelis {

// The orderings of strings that the sorts offer.
enum class Ordering {
  CharacterCodes,   // unsigned codes of the first depth positions (a depth below 1 counting as 1), a
                    // missing character counting as code 0: the bucket sort's order
  Bytes,            // unsigned bytes of the first depth characters (none below 1), a prefix that ends
                    // first coming first
  Collation,        // the locale's collation of the first depth characters (none below 1)
  SystemCollation,  // the C library's collation of the current locale (strings/SystemCollation.h) of
                    // the first depth bytes (none below 1): sort(1)'s default order of lines
};

enum class Direction { Ascending, Descending };

// What a sort of one list along another does with the list it sorts by: leaves it as it was, or puts
// it in its order too.
enum class AlongKeys { kLeft, kSortedToo };

// The depth that lets the whole string decide.
constexpr int32_t kWholeLine = std::numeric_limits<int32_t>::max();

struct SortKey {
  Ordering ordering = Ordering::Bytes;
  int32_t depth = kWholeLine;
  Direction direction = Direction::Ascending;

  bool Ascending() const { return direction == Direction::Ascending; }
  // The part of a string that the ordering looks at.
  std::string_view Decisive(std::string_view text) const {
    const int32_t least = ordering == Ordering::CharacterCodes ? 1 : 0;
    return text.substr(0, static_cast<size_t>(std::max(depth, least)));
  }
};

class TStringList;

// Where a string's key lies in it: length bytes from start.
struct KeySpan {
  uint32_t start;
  uint32_t length;
};

// One level of a sort by levels: the strings it reads, one for each entry of the list sorted, each
// narrowed to its span where spans are given (one for each string) and its bytes read through a table
// of 256 codes where one is given, compared as the character-code ordering compares them, to the
// key's depth and in its direction.
struct SortLevel {
  const TStringList* strings = nullptr;
  const KeySpan* spans = nullptr;
  const uint8_t* table = nullptr;
  SortKey key{Ordering::CharacterCodes};
  // Whether each string begins with its key of the level before, as it stands: strings whose keys tie
  // there agree on as many characters here, which are then not read again.
  bool beginsWithKeyBefore = false;
};

// The window hands its sorts the direction as a byte: 1 ascending, any other value descending.
constexpr uint8_t WindowDirection(Direction direction) { return direction == Direction::Ascending ? 1 : 0; }
constexpr Direction DirectionOfWindowByte(uint8_t direction) {
  return direction == 1 ? Direction::Ascending : Direction::Descending;
}

}  // namespace ombrelis
