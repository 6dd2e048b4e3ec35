#pragma once
// The keys and orderings of sort(1) as its command line states them, read as GNU sort 9.1 reads
// them: "-k POS1[,POS2]" with POS = F[.C][OPTS], several keys in order of priority, "-t SEP", the
// old "+POS1 [-POS2]" form, the global ordering options (-b -d -f -g -h -i -M -n -R -r -V, --sort),
// -s and -u. A key that names any ordering option of its own takes none of the global ones; the
// others take them all. The result is a plain value that the comparison (LineOrder) takes.
//
// The options come as (name, value) pairs, so that any option reader can feed them: the reader
// finds the options and their values, this reads what they mean.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/Exceptions.h"

namespace ombrelis {

enum class KeyOrdering { kText, kNumeric, kGeneralNumeric, kHumanNumeric, kMonth, kVersion, kRandom };

// Which bytes a key's text leaves out before it is compared.
enum class Ignored { kNone, kNonPrinting, kNonDictionary };

// One key. Positions count from 0 here: field 0 is the first one, and a character offset counts the
// bytes skipped within its field.
struct KeySpec {
  size_t startField = 0;
  size_t startOffset = 0;
  // Without an end, the key runs to the end of the line. endOffset 0 takes the whole end field;
  // otherwise the key ends after that many bytes of it.
  bool hasEnd = false;
  size_t endField = 0;
  size_t endOffset = 0;
  bool skipStartBlanks = false;
  bool skipEndBlanks = false;
  KeyOrdering ordering = KeyOrdering::kText;
  bool foldCase = false;
  Ignored ignored = Ignored::kNone;
  bool reverse = false;

  bool operator==(const KeySpec&) const = default;
};

struct KeyList {
  std::vector<KeySpec> keys;                // in order of priority; empty when the whole line decides
  std::optional<char> separator;            // -t; without it, fields begin where blanks end
  bool stable = false;                      // -s: lines whose keys tie keep their order
  bool unique = false;                      // -u: one line of each run of lines whose keys tie
  bool reverse = false;                     // -r given globally: the last-resort order descends too
  std::optional<std::string> randomSource;  // --random-source

  bool operator==(const KeyList&) const = default;
};

// A key or ordering the user got wrong: a French message of one line, and the exit status that
// sort(1) gives it.
class KeyError : public UsageError {
 public:
  KeyError(const std::string& message, int status) : UsageError(message, status) {}
};

class KeyOptionsReader {
 public:
  // One option, by its letter ("k", "n") or its long name ("key", "numeric-sort"), with its value
  // (empty for a flag). An option that is not about keys or orderings is left alone and false is
  // returned. Raises KeyError where sort(1) stops.
  bool Option(std::string_view name, std::string_view value);

  // An operand, which is an old-style key when it reads as "+POS1"; the argument after it (if any)
  // is then its end when it reads as "-POS2". Returns how many of the two arguments the key took:
  // 0 when the operand is a file name.
  int Operand(std::string_view operand, std::optional<std::string_view> next);

  // The keys with the global options handed down, after the check that no key combines orderings
  // that exclude each other.
  KeyList Finish() const;

  // What --debug tells of the options as given: the global ordering options (their key without an
  // ordering, and each ordering they name), whether key `index` of Finish came in the old
  // "+POS1 [-POS2]" form, and whether the only key is the whole line that global options made.
  const KeySpec& GlobalOptions() const { return global_.spec; }
  bool GlobalOrdering(KeyOrdering ordering) const {
    return (global_.orderings & (1u << static_cast<unsigned>(ordering))) != 0;
  }
  bool IsObsolete(size_t index) const { return index < keys_.size() && keys_[index].obsolete; }
  bool OnlyGlobalKey() const { return keys_.empty(); }

 private:
  // A key as read, with every ordering letter it was given: a key may name several, which sort(1)
  // refuses only once all options are read, or lets the strongest decide.
  struct Draft {
    KeySpec spec;
    unsigned orderings = 0;  // one bit per ordering, in the order of enum KeyOrdering
    bool obsolete = false;
  };

  static Draft ReadKey(std::string_view spec);
  void SetSeparator(std::string_view option, std::string_view value);
  void SetSortWord(std::string_view value);
  void AddObsoleteEnd(Draft& key, std::string_view end);

  KeyList list_;
  std::vector<Draft> keys_;
  Draft global_;
};

}  // namespace ombrelis
