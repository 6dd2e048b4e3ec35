#include "keys/CollationPrefix.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace ombrelis {

namespace {

constexpr size_t kPrefixBytes = kCollationPrefixBytes;
// Texts up to this length (times the chunks asked) are transformed whole: a cut would save little.
constexpr size_t kLongestWhole = 32;
// Where the first cut is looked for: an ASCII letter weighs one or two bytes at the first level.
constexpr size_t kFirstCut = 16;
// The characters a cut may fall among: the ASCII digits and letters.
constexpr size_t kCutClasses = 62;
constexpr char kLevelSeparator = '\1';

int CutClassOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 36 + (c - 'a');
  return -1;
}

char CharOfCutClass(int index) {
  if (index < 10) return static_cast<char>('0' + index);
  if (index < 36) return static_cast<char>('A' + index - 10);
  return static_cast<char>('a' + index - 36);
}

// text's transformed key, held in scratch.key.
std::string_view Transformed(std::string_view text, CollationScratch& scratch) {
  scratch.text.assign(text);
  if (scratch.key.size() < 256) scratch.key.resize(256);
  size_t length = std::strxfrm(scratch.key.data(), scratch.text.c_str(), scratch.key.size());
  if (length >= scratch.key.size()) {
    scratch.key.resize(length + 1);
    length = std::strxfrm(scratch.key.data(), scratch.text.c_str(), scratch.key.size());
  }
  return {scratch.key.data(), length};
}

std::string_view FirstLevel(std::string_view key) { return key.substr(0, key.find(kLevelSeparator)); }

std::string FirstLevelOf(std::string_view text, CollationScratch& scratch) {
  return std::string(FirstLevel(Transformed(text, scratch)));
}

CollationPrefix PrefixOf(std::string_view level, size_t chunk) {
  std::array<unsigned char, kPrefixBytes> bytes{};
  const size_t from = std::min(level.size(), chunk * kPrefixBytes);
  std::memcpy(bytes.data(), level.data() + from, std::min(level.size() - from, kPrefixBytes));
  CollationPrefix prefix;
  for (size_t i = 0; i < 8; ++i) {
    prefix.high = (prefix.high << 8) | bytes[i];
    prefix.low = (prefix.low << 8) | bytes[8 + i];
  }
  return prefix;
}

bool KeepsAsciiApart() {
  if (MB_CUR_MAX == 1) return true;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

CollationPrefixes CollationPrefixes::Current(TaskPool& pool) {
  CollationPrefixes prefixes;
  prefixes.cutsAllowed_ = KeepsAsciiApart();
  if (!prefixes.cutsAllowed_) return prefixes;
  std::array<std::string, kCutClasses> singles;
  CollationScratch scratch;
  for (size_t a = 0; a < kCutClasses; ++a) singles[a] = FirstLevelOf(std::string(1, CharOfCutClass(static_cast<int>(a))), scratch);
  prefixes.pairsAdditive_.assign(kCutClasses * kCutClasses, 0);
  prefixes.triplesAdditive_.assign(kCutClasses * kCutClasses * kCutClasses, 0);
  // Each task writes the entries of its own first character, bytes no other task touches.
  pool.ParallelFor(kCutClasses, [&](size_t a) {
    CollationScratch own;
    std::string text(3, CharOfCutClass(static_cast<int>(a)));
    for (size_t b = 0; b < kCutClasses; ++b) {
      text[1] = CharOfCutClass(static_cast<int>(b));
      const std::string pair = singles[a] + singles[b];
      prefixes.pairsAdditive_[a * kCutClasses + b] = FirstLevelOf(text.substr(0, 2), own) == pair;
      for (size_t c = 0; c < kCutClasses; ++c) {
        text[2] = CharOfCutClass(static_cast<int>(c));
        prefixes.triplesAdditive_[(a * kCutClasses + b) * kCutClasses + c] =
            FirstLevelOf(text, own) == pair + singles[c];
      }
    }
  });
  return prefixes;
}

// A cut between text[cut - 1] and text[cut]: the two characters on each side are digits or letters,
// and every pair and triple of the four weighs as its characters do one after another.
bool CollationPrefixes::CutFallsBetweenSingles(std::string_view text, size_t cut) const {
  size_t classes[4];
  for (size_t i = 0; i < 4; ++i) {
    const int found = CutClassOf(text[cut - 2 + i]);
    if (found < 0) return false;
    classes[i] = static_cast<size_t>(found);
  }
  for (size_t i = 0; i < 3; ++i) {
    if (!pairsAdditive_[classes[i] * kCutClasses + classes[i + 1]]) return false;
  }
  for (size_t i = 0; i < 2; ++i) {
    if (!triplesAdditive_[(classes[i] * kCutClasses + classes[i + 1]) * kCutClasses + classes[i + 2]])
      return false;
  }
  return true;
}

size_t CollationPrefixes::NextCut(std::string_view text, size_t from) const {
  for (size_t cut = std::max<size_t>(from, 2); cut + 1 < text.size(); ++cut) {
    if (CutFallsBetweenSingles(text, cut)) return cut;
  }
  return std::string_view::npos;
}

CollationPrefix CollationPrefixes::Of(std::string_view line, CollationScratch& scratch, size_t chunk) const {
  const std::string_view text = line.substr(0, line.find('\0'));
  const size_t needed = (chunk + 1) * kPrefixBytes;
  if (cutsAllowed_ && text.size() > kLongestWhole * (chunk + 1)) {
    for (size_t cut = NextCut(text, kFirstCut * (chunk + 1)); cut != std::string_view::npos;
         cut = NextCut(text, 2 * cut)) {
      const std::string_view level = FirstLevel(Transformed(text.substr(0, cut), scratch));
      if (level.size() >= needed) return PrefixOf(level, chunk);
    }
  }
  return PrefixOf(FirstLevel(Transformed(text, scratch)), chunk);
}

}  // namespace ombrelis
