#pragma once
// The kinds of string lists that string-sorting studies measure on, made from a seed so that the
// same seed gives the same list. The window's own kind, letters, comes from the process-wide
// generator as the window makes it; the others draw from a generator of their own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "strings/StringList.h"
#include "system/Exceptions.h"

namespace ombrelis {

enum class DataKind {
  Letters,       // the window's: a capital, then small letters
  Dna,           // A, C, G and T
  Bytes,         // every byte from 1 to 255
  CommonPrefix,  // one long prefix shared by every string, then small letters
  LongPrefix,    // one prefix shared by every string but its last few characters, a or b
  FewDistinct,   // copies of a few distinct strings of letters
  Identical,     // copies of one string of letters
  Words,         // words of the system's word list
  Paths,         // file paths of a generated folder tree
};

struct DataKindInfo {
  DataKind kind;
  std::string_view name;         // as --kind names it
  std::string_view description;  // for the help, in French
  bool fixedLength;              // every string has the requested length
};

// Every kind, letters first.
std::span<const DataKindInfo> DataKinds();
// The kind of that name, or nullptr.
const DataKindInfo* FindDataKind(std::string_view name);
const DataKindInfo& DescribeDataKind(DataKind kind);

// The word list that words draws from, one word a line.
constexpr const char* kWordListFile = "/usr/share/dict/american-english";
// The part of each common-prefix string that every string shares: nine tenths of its length.
int32_t SharedPrefixLength(int32_t length);
// How many characters of each long-prefix string are its own, drawn from a and b, after the prefix
// every string shares.
constexpr int32_t kOwnTailLength = 20;
// How many distinct strings a few-distinct list holds at most.
constexpr int32_t kDistinctStrings = 100;

// The greatest length a string of that kind can have, for the kinds of fixed length the one asked
// for. For words it reads the word list, which raises WordListMissing when there is none.
int32_t LongestOf(DataKind kind, int32_t length);

// The word list cannot be read.
class WordListMissing : public Exception {
 public:
  WordListMissing();
};

// A new list of count strings of that kind (none when count is 0 or less), of the given length for
// the kinds of fixed length (none for a length of 0 or less). Raises EOutOfMemory before the list is
// made when it cannot fit, and WordListMissing for words without a word list.
std::unique_ptr<TStringList> NewDataList(DataKind kind, int32_t count, int32_t length, uint64_t seed);

}  // namespace ombrelis
