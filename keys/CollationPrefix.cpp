#include "keys/CollationPrefix.h"

#include <langinfo.h>

#include <algorithm>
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
constexpr uint8_t kUnknown = 0;
constexpr uint8_t kAdditive = 1;
constexpr uint8_t kNotAdditive = 2;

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
  CollationPrefix prefix{};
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

CollationPrefixes CollationPrefixes::Current() {
  CollationPrefixes prefixes;
  prefixes.cutsAllowed_ = KeepsAsciiApart();
  CollationScratch scratch;
  for (size_t a = 0; a < kCutClasses; ++a)
    prefixes.singles_[a] = FirstLevelOf(std::string(1, CharOfCutClass(static_cast<int>(a))), scratch);
  prefixes.pairs_ = std::make_unique<std::atomic<uint8_t>[]>(kCutClasses * kCutClasses);
  prefixes.triples_ = std::make_unique<std::atomic<uint8_t>[]>(kCutClasses * kCutClasses * kCutClasses);
  return prefixes;
}

// Whether the digits and letters of classes weigh at the first level as each of them alone, one
// after another; learnt once per run of them, by whichever thread meets it first (two threads that
// meet it at once learn the same).
bool CollationPrefixes::Additive(std::span<const size_t> classes) const {
  size_t index = 0;
  for (const size_t c : classes) index = index * kCutClasses + c;
  std::atomic<uint8_t>& known = (classes.size() == 2 ? pairs_ : triples_)[index];
  if (const uint8_t seen = known.load(std::memory_order_relaxed); seen != kUnknown) return seen == kAdditive;
  std::string text;
  std::string weights;
  for (const size_t c : classes) {
    text.push_back(CharOfCutClass(static_cast<int>(c)));
    weights += singles_[c];
  }
  CollationScratch scratch;
  const bool additive = FirstLevelOf(text, scratch) == weights;
  known.store(additive ? kAdditive : kNotAdditive, std::memory_order_relaxed);
  return additive;
}

// A cut between text[cut - 1] and text[cut]: the two characters on each side are digits or letters,
// and every pair and triple of the four weighs as its characters do one after another.
bool CollationPrefixes::CutFallsBetweenSingles(std::string_view text, size_t cut) const {
  std::array<size_t, 4> classes{};
  for (size_t i = 0; i < 4; ++i) {
    const int found = CutClassOf(text[cut - 2 + i]);
    if (found < 0) return false;
    classes[i] = static_cast<size_t>(found);
  }
  const std::span<const size_t> window(classes);
  for (size_t i = 0; i < 3; ++i) {
    if (!Additive(window.subspan(i, 2))) return false;
  }
  return Additive(window.first(3)) && Additive(window.subspan(1, 3));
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
