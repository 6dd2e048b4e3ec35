/*
 * Orders lines in two ways that must agree: CompareLines compares two lines directly, while Encode
 * turns one line into bytes whose order gives the same answer. Both paths cut a key out with
 * KeyOf, pass it through Translated and then switch on its ordering, so a change to one switch
 * needs its counterpart in the other. Reversal is applied last, by negating a result or
 * complementing the bytes just appended. The constructor works out in advance what the last-resort
 * form may leave out once the keys tie.
 */
#include "keys/LineOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "keys/KeyEncoding.h"
#include "keys/KeyFields.h"
#include "keys/Orderings.h"
#include "strings/SystemCollation.h"

namespace ombrelis {

namespace {

bool UsesRandom(const KeyList& keys) {
  for (const KeySpec& key : keys.keys) {
    if (key.ordering == KeyOrdering::kRandom) return true;
  }
  return false;
}

// The random source is read only when some key orders at random, so naming one without such a key
// opens nothing.
RandomKey RandomKeyFor(const KeyList& keys) {
  if (!UsesRandom(keys)) return {};
  return keys.randomSource ? ReadRandomSource(*keys.randomSource) : FreshRandomKey();
}

// Narrowed to -1, 0 or 1 because callers negate the result for a reversal, and compare promises
// only a sign.
int CompareBytes(std::string_view a, std::string_view b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The highest byte goes first so that byte order is numeric order: 0x0102 gives six zero bytes,
// then 01 and 02.
void AppendBigEndian(uint64_t value, std::string& out) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool IsBareText(const KeySpec& key) {
  return key.ordering == KeyOrdering::kText && !key.foldCase && key.ignored == Ignored::kNone;
}

bool StartsAtLineStart(const KeySpec& key) {
  return key.startField == 0 && key.startOffset == 0 && !key.skipStartBlanks;
}

// The key's own reversal is not tested, since it does not change which lines tie.
bool FoldsWholeLine(const KeyList& keys) {
  if (keys.keys.size() != 1) return false;
  const KeySpec& key = keys.keys.front();
  return StartsAtLineStart(key) && !key.hasEnd && key.ordering == KeyOrdering::kText && key.foldCase &&
         key.ignored == Ignored::kNone;
}

// The bit of each byte among those of its capital, when no capital has more than two: else false.
bool FindCaseBits(const LocaleRules& rules, signed char (&bits)[256]) {
  // Counts the bytes that map to each capital. On a false return bits may be partly filled, and
  // its contents must not be used.
  int sharing[256] = {};
  for (int c = 0; c < 256; ++c) ++sharing[rules.Upper(static_cast<unsigned char>(c))];
  int lesser[256];
  std::fill(std::begin(lesser), std::end(lesser), -1);
  for (int c = 0; c < 256; ++c) {
    const unsigned char capital = rules.Upper(static_cast<unsigned char>(c));
    if (sharing[capital] > 2) return false;
    // Bytes are visited in ascending order, so the first of a pair is the lesser: where "a" and
    // "A" share a capital, "A" (65) gets 0 and "a" (97) gets 1.
    bits[c] = sharing[capital] == 1 ? -1 : lesser[capital] < 0 ? 0 : 1;
    if (lesser[capital] < 0) lesser[capital] = c;
  }
  return true;
}

}  // namespace

// keys is copied, not moved, because RandomKeyFor reads it in the same argument list, whose order
// of evaluation is unspecified.
LineOrder::LineOrder(KeyList keys, LocaleRules rules)
    : LineOrder(keys, std::move(rules), RandomKeyFor(keys)) {}

LineOrder::LineOrder(KeyList keys, LocaleRules rules, RandomKey randomKey)
    : keys_(std::move(keys)), rules_(std::move(rules)), randomKey_(randomKey) {
  // From here on only the members may be read: the parameters have been moved from.
  firstKeyLeadsLine_ =
      !keys_.keys.empty() && StartsAtLineStart(keys_.keys.front()) && IsBareText(keys_.keys.front());
  onlyKeyFoldsLine_ = FoldsWholeLine(keys_) && FindCaseBits(rules_, caseBit_);
}

bool LineOrder::ComparesWholeLines() const { return keys_.keys.empty() || !(keys_.stable || keys_.unique); }

int LineOrder::CompareLines(std::string_view a, std::string_view b) const {
  // The keys' result already includes each key's own reversal, so the global one applies to the
  // whole lines alone. Without keys CompareKeys returns 0 and the whole lines decide.
  if (const int keys = CompareKeys(a, b); keys != 0 || !ComparesWholeLines()) return keys;
  const int whole = CompareText(a, b);
  return keys_.reverse ? -whole : whole;
}

int LineOrder::CompareKeys(std::string_view a, std::string_view b) const {
  for (size_t i = 0; i < keys_.keys.size(); ++i) {
    if (const int order = CompareKey(keys_.keys[i], KeyOf(i, a), KeyOf(i, b)); order != 0) return order;
  }
  return 0;
}

std::string_view LineOrder::KeyOf(size_t index, std::string_view line) const {
  return KeyBytes(line, keys_.keys[index], keys_.separator, rules_);
}

std::string_view LineOrder::Translated(const KeySpec& spec, std::string_view key,
                                       std::string& storage) const {
  if (spec.ignored == Ignored::kNone && !spec.foldCase) return key;
  if (spec.ignored == Ignored::kNone) {
    // Every byte stays: one pass through the table, without a check of the room per byte.
    storage.resize(key.size());
    for (size_t i = 0; i < key.size(); ++i)
      storage[i] = static_cast<char>(rules_.Upper(static_cast<unsigned char>(key[i])));
    // This view, like the one at the end, lasts only until storage is next changed.
    return storage;
  }
  storage.clear();
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (spec.ignored == Ignored::kNonPrinting && !rules_.IsPrintable(byte)) continue;
    // The test looks at the byte as it stands in the line, before any folding.
    if (spec.ignored == Ignored::kNonDictionary && !rules_.IsDictionary(byte)) continue;
    storage.push_back(static_cast<char>(spec.foldCase ? rules_.Upper(byte) : byte));
  }
  return storage;
}

int LineOrder::CompareKey(const KeySpec& spec, std::string_view a, std::string_view b) const {
  // Each side needs its own buffer: translating b into a's would overwrite the bytes that a views.
  std::string storageA;
  std::string storageB;
  a = Translated(spec, a, storageA);
  b = Translated(spec, b, storageB);
  int order = 0;
  switch (spec.ordering) {
    case KeyOrdering::kText: order = CompareText(a, b); break;
    case KeyOrdering::kNumeric: order = CompareNumbers(a, b, rules_); break;
    case KeyOrdering::kGeneralNumeric: order = CompareGeneralNumbers(a, b); break;
    case KeyOrdering::kHumanNumeric: order = CompareSizes(a, b, rules_); break;
    case KeyOrdering::kMonth: order = rules_.Month(a) - rules_.Month(b); break;
    case KeyOrdering::kVersion: order = CompareVersions(a, b); break;
    case KeyOrdering::kRandom: order = CompareRandom(a, b, randomKey_); break;
  }
  return spec.reverse ? -order : order;
}

int LineOrder::CompareText(std::string_view a, std::string_view b) const {
  return rules_.CollatesText() ? CompareCollated(a, b) : CompareBytes(a, b);
}

bool LineOrder::CollatesByPrefix() const {
  if (!rules_.CollatesText()) return false;
  if (keys_.keys.empty()) return true;
  return IsBareText(keys_.keys.front());
}

bool LineOrder::KeyHasEncoding(size_t index) const {
  switch (keys_.keys[index].ordering) {
    case KeyOrdering::kText: return !rules_.CollatesText();
    case KeyOrdering::kGeneralNumeric: return kGeneralNumberFormExists;
    default: return true;
  }
}

// The caller must have checked KeyHasEncoding: text gets its byte form here even in a locale that
// collates.
void LineOrder::AppendKeyEncoding(size_t index, std::string_view line, std::string& out) const {
  const KeySpec& spec = keys_.keys[index];
  // Kept from line to line: a translated key longer than a short string would take a heap block for
  // every line.
  thread_local std::string storage;
  const std::string_view key = Translated(spec, KeyOf(index, line), storage);
  const size_t from = out.size();
  switch (spec.ordering) {
    case KeyOrdering::kText: AppendTextForm(key, out); break;
    case KeyOrdering::kNumeric: AppendDecimalForm(ReadDecimal(key, rules_), out); break;
    case KeyOrdering::kGeneralNumeric: AppendGeneralNumberForm(ReadGeneralNumber(key), out); break;
    case KeyOrdering::kHumanNumeric:
      AppendSizeForm(SizeOrder(key, rules_), ReadDecimal(key, rules_), out);
      break;
    // One byte agrees with the subtraction in CompareKey only while month numbers stay within 0 to
    // 255.
    case KeyOrdering::kMonth: out.push_back(static_cast<char>(rules_.Month(key))); break;
    case KeyOrdering::kRandom:
      // The hash decides first; the text after it keeps apart different keys that share a hash.
      AppendBigEndian(KeyedHash(key, randomKey_), out);
      AppendTextForm(key, out);
      break;
    case KeyOrdering::kVersion: AppendVersionForm(key, out); break;
  }
  // Only the bytes from this key on are complemented; earlier keys in out keep their own
  // direction.
  if (spec.reverse) AppendComplemented(out, from);
}

bool LineOrder::HasEncoding() const {
  for (size_t i = 0; i < keys_.keys.size(); ++i) {
    if (!KeyHasEncoding(i)) return false;
  }
  return !ComparesWholeLines() || !rules_.CollatesText();
}

std::string LineOrder::Encode(std::string_view line) const {
  std::string out;
  Encode(line, out);
  return out;
}

// Folding is allowed because it maps one byte to one byte, so the key keeps its length and place.
bool LineOrder::KeyIsRunOfLine() const {
  if (keys_.keys.size() != 1 || rules_.CollatesText()) return false;
  const KeySpec& key = keys_.keys.front();
  return key.ordering == KeyOrdering::kText && key.ignored == Ignored::kNone;
}

bool LineOrder::KeyIsWholeLine() const {
  // There must be at least one key, since front() on an empty vector is undefined.
  const KeySpec& key = keys_.keys.front();
  return StartsAtLineStart(key) && !key.hasEnd;
}

const unsigned char* LineOrder::KeyCapitals() const {
  return keys_.keys.front().foldCase ? rules_.Capitals().data() : nullptr;
}

void LineOrder::EncodeKeys(std::string_view line, std::string& out) const {
  out.clear();
  for (size_t i = 0; i < keys_.keys.size(); ++i) AppendKeyEncoding(i, line, out);
}

// Unlike Encode, this adds the line's start whether or not whole lines decide ties.
void LineOrder::EncodeKeysAndLineStart(std::string_view line, size_t start, std::string& out) const {
  EncodeKeys(line, out);
  const size_t from = out.size();
  out.append(line.substr(0, start));
  // With start 4, "abc" gives "abc" and a NUL, "abcde" gives "abcd". Under a global -r the NUL
  // becomes 0xFF, which puts "abc" after "abcd"; without it, padding with 0 would put it before.
  if (line.size() <= start) out.push_back('\0');
  if (keys_.reverse) AppendComplemented(out, from);
}

void LineOrder::Encode(std::string_view line, std::string& out) const {
  EncodeKeys(line, out);
  // Under -s or -u with keys the form ends here, so lines whose keys tie encode alike.
  if (ComparesWholeLines()) {
    const size_t from = out.size();
    AppendLastResortForm(line, out);
    if (keys_.reverse) AppendComplemented(out, from);
  }
}

// Only lines whose keys tie meet here, and their forms need order only those. The case bits of
// lines of the same capitals are as many, so that they need no end mark.
void LineOrder::AppendLastResortForm(std::string_view line, std::string& out) const {
  if (!onlyKeyFoldsLine_) {
    // Tied lines hold the same first key, so cutting it off removes equal lengths: with the key
    // "-k1,1", "ab x" and "ab y" leave " x" and " y".
    AppendTextForm(firstKeyLeadsLine_ ? line.substr(KeyOf(0, line).size()) : line, out);
    return;
  }
  unsigned bits = 0;
  int filled = 0;
  for (const char c : line) {
    const signed char bit = caseBit_[static_cast<unsigned char>(c)];
    // A byte alone with its capital is the same in both tied lines and tells nothing.
    if (bit < 0) continue;
    bits = (bits << 1) | static_cast<unsigned>(bit);
    if (++filled == 8) {
      out.push_back(static_cast<char>(bits));
      bits = 0;
      filled = 0;
    }
  }
  // The last bits move to the top of their byte so that the earliest letter weighs most: "Ab"
  // gives 01, then 0x40, and "aB" gives 10, then 0x80, so "Ab" sorts first.
  if (filled > 0) out.push_back(static_cast<char>(bits << (8 - filled)));
}

}  // namespace ombrelis
