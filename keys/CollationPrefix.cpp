#include "keys/CollationPrefix.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "strings/SysUtils.h"

namespace ombrelis {

namespace {

constexpr size_t kPrefixBytes = kCollationPrefixBytes;
// Texts up to this length (times the chunks asked) are transformed whole: a cut would save little.
constexpr size_t kLongestWhole = 32;
// Where the first cut is looked for: an ASCII letter weighs one or two bytes at the first level.
constexpr size_t kFirstCut = 16;
// The characters a cut may fall among: printable ASCII, from the space to "~".
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';
constexpr size_t kCutClasses = kLastPrintable - kFirstPrintable + 1;
constexpr char kLevelSeparator = '\1';
constexpr uint8_t kUnknown = 0;
constexpr uint8_t kAdditive = 1;
constexpr uint8_t kNotAdditive = 2;

int CutClassOf(char c) { return c >= kFirstPrintable && c <= kLastPrintable ? c - kFirstPrintable : -1; }

char CharOfCutClass(int index) { return static_cast<char>(kFirstPrintable + index); }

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
  return LocaleReadsUtf8();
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

// Whether the chars of classes weigh at the first level as each of them alone, one after another;
// learnt once per run of them, by whichever thread meets it first (two threads that meet it at once
// learn the same). A sort asks it for nearly every char of its lines: the answer known is looked up
// here, the learning kept apart.
inline bool CollationPrefixes::Additive(std::span<const size_t> classes) const {
  size_t index = 0;
  for (const size_t c : classes) index = index * kCutClasses + c;
  std::atomic<uint8_t>& known = (classes.size() == 2 ? pairs_ : triples_)[index];
  if (const uint8_t seen = known.load(std::memory_order_relaxed); seen != kUnknown) return seen == kAdditive;
  return Learn(classes, known);
}

bool CollationPrefixes::Learn(std::span<const size_t> classes, std::atomic<uint8_t>& known) const {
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

// Char i of text is checked with the pair and the triple it ends; once it is, a cut may fall before
// char i - 1 (i >= 3), as between singles: the weights of the chars before it, the singles' one
// after another, begin the whole text's. A text checked to its end weighs its singles.
std::optional<CollationPrefix> CollationPrefixes::OfSingles(std::string_view text, size_t chunk,
                                                            std::string& weights) const {
  const size_t needed = (chunk + 1) * kPrefixBytes;
  weights.clear();
  std::array<size_t, 3> last{};  // the classes of the last three chars, the latest last
  size_t beforeLast = 0;         // the weights' size without the last char's
  for (size_t i = 0; i < text.size(); ++i) {
    const int found = CutClassOf(text[i]);
    if (found < 0) return std::nullopt;
    last = {last[1], last[2], static_cast<size_t>(found)};
    if (i >= 1 && !Additive(std::span<const size_t>(last).last(2))) return std::nullopt;
    if (i >= 2 && !Additive(last)) return std::nullopt;
    if (i >= 3 && beforeLast >= needed) return PrefixOf(weights, chunk);
    beforeLast = weights.size();
    weights += singles_[static_cast<size_t>(found)];
  }
  return PrefixOf(weights, chunk);
}

CollationPrefix CollationPrefixes::Of(std::string_view line, CollationScratch& scratch, size_t chunk) const {
  const std::string_view text = line.substr(0, line.find('\0'));
  const size_t needed = (chunk + 1) * kPrefixBytes;
  if (!cutsAllowed_) return PrefixOf(FirstLevel(Transformed(text, scratch)), chunk);
  if (const std::optional<CollationPrefix> alone = OfSingles(text, chunk, scratch.weights)) return *alone;
  if (text.size() > kLongestWhole * (chunk + 1)) {
    for (size_t cut = NextCut(text, kFirstCut * (chunk + 1)); cut != std::string_view::npos;
         cut = NextCut(text, 2 * cut)) {
      const std::string_view level = FirstLevel(Transformed(text.substr(0, cut), scratch));
      if (level.size() >= needed) return PrefixOf(level, chunk);
    }
  }
  return PrefixOf(FirstLevel(Transformed(text, scratch)), chunk);
}

}  // namespace ombrelis
