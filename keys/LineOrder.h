#pragma once
// How sort(1) orders two lines under its key options: each key in turn with its own ordering, then,
// when every key ties and neither -s nor -u was given (or when there is no key), the whole lines,
// by the locale's collation or by bytes in the C locale, descending under a global -r.
//
// Where a key has an order-preserving byte form, Encode gives it: two lines' encodings compare as
// bytes (memcmp, then the shorter first) exactly as CompareLines compares the lines, which lets a
// radix sort order keyed lines directly. Forms exist for text in the C and POSIX locales (plain,
// folded, dictionary or printable bytes only), -n, -h, -M, -g, -V and -R. Text compared by a
// locale's collation has none: it goes through CompareLines.

#include <cstdint>
#include <string>
#include <string_view>

#include "keys/KeyOptions.h"
#include "keys/LocaleRules.h"
#include "keys/RandomOrder.h"

namespace ombrelis {

class LineOrder {
 public:
  // The hash key of -R comes from keys.randomSource when one is named (an Exception if it cannot
  // be read), else from the system's random device.
  LineOrder(KeyList keys, LocaleRules rules);
  LineOrder(KeyList keys, LocaleRules rules, RandomKey randomKey);

  // Negative, 0 or positive as a sorts before, with, or after b. Lines come without terminator.
  int CompareLines(std::string_view a, std::string_view b) const;
  // The keys alone, without the last-resort comparison.
  int CompareKeys(std::string_view a, std::string_view b) const;
  // Whether the whole lines decide where the keys tie: without keys, or without -s and -u.
  bool ComparesWholeLines() const;

  // The bytes of key `index` in line, before translation.
  std::string_view KeyOf(size_t index, std::string_view line) const;
  // Those bytes as key `index`'s ordering reads them (without what -d or -i leave out, in capitals
  // with -f): key itself, or a view of storage.
  std::string_view KeyAsRead(size_t index, std::string_view key, std::string& storage) const {
    return Translated(keys_.keys[index], key, storage);
  }

  bool KeyHasEncoding(size_t index) const;
  // Appends key `index`'s form of line; what follows one key's form never changes its order.
  void AppendKeyEncoding(size_t index, std::string_view line, std::string& out) const;
  // Whether Encode applies: every key has a form, and so does the whole line where it decides last.
  bool HasEncoding() const;
  std::string Encode(std::string_view line) const;
  // Whether a collation prefix (keys/CollationPrefix.h) of one text of each line stands in for the
  // order: of the whole line without keys, or of the first key, in a locale that collates, where
  // that key is text read as it stands (without -d, -f or -i). Lines whose prefixes differ are then
  // in the order of their prefixes, descending as CollatedDescending says; the others need
  // CompareLines. The order's first comparison is the locale's collation of those texts.
  bool CollatesByPrefix() const;
  // The text whose prefix stands in for line.
  std::string_view CollatedText(std::string_view line) const {
    return keys_.keys.empty() ? line : KeyOf(0, line);
  }
  // Under -r for the whole line, or under the first key's own reversal.
  bool CollatedDescending() const { return keys_.keys.empty() ? keys_.reverse : keys_.keys.front().reverse; }
  // The same form, in place of what out held: a caller that encodes many lines reuses one buffer.
  void Encode(std::string_view line, std::string& out) const;
  // The keys' forms alone, without the last resort's, in place of what out held.
  void EncodeKeys(std::string_view line, std::string& out) const;
  // The keys' forms, then the line's first bytes (up to start of them, and a NUL after them where the
  // line ends within them), complemented where the last resort descends, in place of what out held.
  // For lines without NULs: where two such forms tie, read as padded with code 0 past their ends,
  // their lines compare as the whole lines do.
  void EncodeKeysAndLineStart(std::string_view line, size_t start, std::string& out) const;

  // Whether the only key is text compared byte by byte, as it stands or in capitals (the C and POSIX
  // locales, without -d or -i): each line's key is then a run of its own bytes (KeyOf(0, line)).
  bool KeyIsRunOfLine() const;
  // Where KeyIsRunOfLine holds: each byte's capital when the key is read in capitals, else nullptr.
  const unsigned char* KeyCapitals() const;
  // Whether the first key runs from the line's start to its end.
  bool KeyIsWholeLine() const;
  // Whether the first key is the line's bytes from its start, as they stand (no -f, -d or -i).
  bool KeyLeadsLine() const { return firstKeyLeadsLine_; }
  // Whether the first key, and the last resort, go in descending order.
  bool KeyDescends() const { return keys_.keys.front().reverse; }
  bool LastResortDescends() const { return keys_.reverse; }

 private:
  // The key's bytes as its ordering reads them: with -d or -i the bytes they leave out are gone,
  // with -f every byte is in capitals. Returns key unchanged, or a view of storage.
  std::string_view Translated(const KeySpec& spec, std::string_view key, std::string& storage) const;
  int CompareKey(const KeySpec& spec, std::string_view a, std::string_view b) const;
  int CompareText(std::string_view a, std::string_view b) const;
  // What of the line the form's last part must still order, once the keys' forms tie: see
  // AppendLastResortForm.
  void AppendLastResortForm(std::string_view line, std::string& out) const;

  KeyList keys_;
  LocaleRules rules_;
  RandomKey randomKey_;
  // Whether the first key is the line's bytes from its start, as they stand: where the keys tie,
  // those bytes are the same in both lines, and only the rest of the lines can differ.
  bool firstKeyLeadsLine_ = false;
  // Whether the only key is the whole line in capitals: where it ties, the lines differ only in the
  // case of their letters, and caseBit_ says it in a bit a letter.
  bool onlyKeyFoldsLine_ = false;
  // Of each byte that shares its capital with one other byte: 1 for the greater of the two, 0 for the
  // lesser; -1 for the bytes alone with their capital.
  signed char caseBit_[256] = {};
};

}  // namespace ombrelis
