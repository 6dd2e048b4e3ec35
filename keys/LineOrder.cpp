#include "keys/LineOrder.h"

#include <cstring>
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

RandomKey RandomKeyFor(const KeyList& keys) {
  if (!UsesRandom(keys)) return {};
  return keys.randomSource ? ReadRandomSource(*keys.randomSource) : FreshRandomKey();
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void AppendBigEndian(uint64_t value, std::string& out) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

LineOrder::LineOrder(KeyList keys, LocaleRules rules)
    : LineOrder(keys, std::move(rules), RandomKeyFor(keys)) {}

LineOrder::LineOrder(KeyList keys, LocaleRules rules, RandomKey randomKey)
    : keys_(std::move(keys)), rules_(std::move(rules)), randomKey_(randomKey) {}

bool LineOrder::ComparesWholeLines() const { return keys_.keys.empty() || !(keys_.stable || keys_.unique); }

int LineOrder::CompareLines(std::string_view a, std::string_view b) const {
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
  storage.clear();
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (spec.ignored == Ignored::kNonPrinting && !rules_.IsPrintable(byte)) continue;
    if (spec.ignored == Ignored::kNonDictionary && !rules_.IsDictionary(byte)) continue;
    storage.push_back(static_cast<char>(spec.foldCase ? rules_.Upper(byte) : byte));
  }
  return storage;
}

int LineOrder::CompareKey(const KeySpec& spec, std::string_view a, std::string_view b) const {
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
  const KeySpec& first = keys_.keys.front();
  return first.ordering == KeyOrdering::kText && !first.foldCase && first.ignored == Ignored::kNone;
}

bool LineOrder::KeyHasEncoding(size_t index) const {
  switch (keys_.keys[index].ordering) {
    case KeyOrdering::kText: return !rules_.CollatesText();
    case KeyOrdering::kGeneralNumeric: return kGeneralNumberFormExists;
    default: return true;
  }
}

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
    case KeyOrdering::kMonth: out.push_back(static_cast<char>(rules_.Month(key))); break;
    case KeyOrdering::kRandom:
      AppendBigEndian(KeyedHash(key, randomKey_), out);
      AppendTextForm(key, out);
      break;
    case KeyOrdering::kVersion: AppendVersionForm(key, out); break;
  }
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

void LineOrder::Encode(std::string_view line, std::string& out) const {
  out.clear();
  for (size_t i = 0; i < keys_.keys.size(); ++i) AppendKeyEncoding(i, line, out);
  if (ComparesWholeLines()) {
    const size_t from = out.size();
    AppendTextForm(line, out);
    if (keys_.reverse) AppendComplemented(out, from);
  }
}

}  // namespace ombrelis
