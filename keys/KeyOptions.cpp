#include "keys/KeyOptions.h"

#include <array>
#include <cctype>
#include <utility>

#include "strings/SysUtils.h"

namespace ombrelis {

namespace {

constexpr int kUsageStatus = 2;
// sort(1) ends with status 1, not 2, when --sort names no ordering.
constexpr int kSortWordStatus = 1;

constexpr unsigned Bit(KeyOrdering ordering) { return 1u << static_cast<unsigned>(ordering); }

// Where a letter "b" applies: in POS1 it skips the blanks before the key's start, in POS2 those
// before its end, among the global options both.
enum class BlanksAt { kStart, kEnd, kBoth };

// Gives the key the ordering letters that begin text; returns how many bytes they took.
size_t ApplyLetters(std::string_view text, KeySpec& key, unsigned& orderings, BlanksAt blanks) {
  size_t taken = 0;
  for (; taken < text.size(); ++taken) {
    switch (text[taken]) {
      case 'b':
        key.skipStartBlanks |= blanks != BlanksAt::kEnd;
        key.skipEndBlanks |= blanks != BlanksAt::kStart;
        break;
      // -d implies what -i does, and the order of the letters does not matter: -i never undoes -d.
      case 'd': key.ignored = Ignored::kNonDictionary; break;
      case 'i':
        if (key.ignored == Ignored::kNone) key.ignored = Ignored::kNonPrinting;
        break;
      case 'f': key.foldCase = true; break;
      case 'r': key.reverse = true; break;
      case 'g': orderings |= Bit(KeyOrdering::kGeneralNumeric); break;
      case 'h': orderings |= Bit(KeyOrdering::kHumanNumeric); break;
      case 'M': orderings |= Bit(KeyOrdering::kMonth); break;
      case 'n': orderings |= Bit(KeyOrdering::kNumeric); break;
      case 'R': orderings |= Bit(KeyOrdering::kRandom); break;
      case 'V': orderings |= Bit(KeyOrdering::kVersion); break;
      default: return taken;
    }
  }
  return taken;
}

struct Count {
  size_t value;   // saturated at SIZE_MAX
  size_t length;  // the bytes it took
};

// A count as sort(1) reads one: optional white space, an optional "+", decimal digits; a minus sign
// is refused. A count too large for size_t stands for the largest one.
std::optional<Count> ReadCount(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  const size_t digits = at;
  size_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const size_t digit = static_cast<size_t>(text[at] - '0');
    value = value > (SIZE_MAX - digit) / 10 ? SIZE_MAX : value * 10 + digit;
  }
  if (at == digits) return std::nullopt;
  return Count{value, at};
}

[[noreturn]] void BadKey(std::string_view spec, size_t at, std::string_view problem) {
  throw KeyError("clé invalide " + Quoted(spec) + " : " + std::string(problem) + " (colonne " +
                     std::to_string(at + 1) + ")",
                 kUsageStatus);
}

// Reads the count at spec[at], moving at past it.
size_t ReadNumber(std::string_view spec, size_t& at, std::string_view problem) {
  const std::optional<Count> count = ReadCount(spec.substr(at));
  if (!count) BadKey(spec, at, problem);
  at += count->length;
  return count->value;
}

// A field or character number of "-k", which counts from 1.
size_t ReadPositive(std::string_view spec, size_t& at, std::string_view problem, std::string_view zero) {
  const size_t start = at;
  const size_t value = ReadNumber(spec, at, problem);
  if (value == 0) BadKey(spec, start, zero);
  return value - 1;
}

constexpr std::string_view kAfterPoint = "nombre invalide après « . »";
constexpr std::string_view kFieldZero = "numéro de champ nul";

bool Follows(std::string_view text, size_t at, char c) { return at < text.size() && text[at] == c; }

std::string Shown(std::string_view option) { return (option.size() == 1 ? "-" : "--") + std::string(option); }

// The option letter of each long name that stands for one.
constexpr std::array<std::pair<std::string_view, char>, 15> kLongNames = {{
    {"ignore-leading-blanks", 'b'},
    {"dictionary-order", 'd'},
    {"ignore-case", 'f'},
    {"general-numeric-sort", 'g'},
    {"human-numeric-sort", 'h'},
    {"ignore-nonprinting", 'i'},
    {"month-sort", 'M'},
    {"numeric-sort", 'n'},
    {"random-sort", 'R'},
    {"reverse", 'r'},
    {"version-sort", 'V'},
    {"key", 'k'},
    {"field-separator", 't'},
    {"stable", 's'},
    {"unique", 'u'},
}};

char LetterOf(std::string_view name) {
  if (name.size() == 1) return name[0];
  for (const auto& [longName, letter] : kLongNames) {
    if (longName == name) return letter;
  }
  return 0;
}

// The words of --sort, each with the letter it stands for.
constexpr std::array<std::pair<std::string_view, char>, 6> kSortWords = {{
    {"general-numeric", 'g'},
    {"human-numeric", 'h'},
    {"month", 'M'},
    {"numeric", 'n'},
    {"random", 'R'},
    {"version", 'V'},
}};

// A key that says nothing of how it compares; a reversal alone does not count.
bool Plain(const KeySpec& key, unsigned orderings) {
  return orderings == 0 && !key.foldCase && key.ignored == Ignored::kNone && !key.skipStartBlanks &&
         !key.skipEndBlanks;
}

// The letters of a key's orderings, as sort(1) lists them when it refuses them together.
std::string OrderingLetters(const KeySpec& key, unsigned orderings) {
  std::string letters;
  if (key.ignored == Ignored::kNonDictionary) letters += 'd';
  if (key.foldCase) letters += 'f';
  if (orderings & Bit(KeyOrdering::kGeneralNumeric)) letters += 'g';
  if (orderings & Bit(KeyOrdering::kHumanNumeric)) letters += 'h';
  if (key.ignored == Ignored::kNonPrinting) letters += 'i';
  if (orderings & Bit(KeyOrdering::kMonth)) letters += 'M';
  if (orderings & Bit(KeyOrdering::kNumeric)) letters += 'n';
  if (orderings & Bit(KeyOrdering::kRandom)) letters += 'R';
  if (orderings & Bit(KeyOrdering::kVersion)) letters += 'V';
  return letters;
}

// Numbers, sizes and months exclude each other and everything else that shapes the order; a
// version, a random order and left-out bytes count as one.
void CheckCompatible(const KeySpec& key, unsigned orderings) {
  const auto has = [&](KeyOrdering o) { return (orderings & Bit(o)) != 0 ? 1 : 0; };
  const int others = has(KeyOrdering::kVersion) | has(KeyOrdering::kRandom) | (key.ignored != Ignored::kNone);
  const int exclusive = has(KeyOrdering::kNumeric) + has(KeyOrdering::kGeneralNumeric) +
                        has(KeyOrdering::kHumanNumeric) + has(KeyOrdering::kMonth) + others;
  if (exclusive > 1) {
    throw KeyError("les options « -" + OrderingLetters(key, orderings) + " » ne vont pas ensemble",
                   kUsageStatus);
  }
}

// When a key names several orderings that may go together, the strongest decides.
KeyOrdering Strongest(unsigned orderings) {
  for (KeyOrdering o : {KeyOrdering::kNumeric, KeyOrdering::kGeneralNumeric, KeyOrdering::kHumanNumeric,
                        KeyOrdering::kMonth, KeyOrdering::kRandom, KeyOrdering::kVersion}) {
    if (orderings & Bit(o)) return o;
  }
  return KeyOrdering::kText;
}

}  // namespace

bool KeyOptionsReader::Option(std::string_view name, std::string_view value) {
  if (name == "sort") {
    SetSortWord(value);
  } else if (name == "random-source") {
    list_.randomSource = std::string(value);
  } else if (const char letter = LetterOf(name); letter == 'k') {
    keys_.push_back(ReadKey(value));
  } else if (letter == 't') {
    SetSeparator(name, value);
  } else if (letter == 's') {
    list_.stable = true;
  } else if (letter == 'u') {
    list_.unique = true;
  } else if (letter == 0 || ApplyLetters(std::string_view(&letter, 1), global_.spec, global_.orderings,
                                         BlanksAt::kBoth) == 0) {
    return false;
  }
  return true;
}

KeyOptionsReader::Draft KeyOptionsReader::ReadKey(std::string_view spec) {
  Draft key;
  size_t at = 0;
  key.spec.startField = ReadPositive(spec, at, "numéro de champ invalide", kFieldZero);
  if (Follows(spec, at, '.')) {
    key.spec.startOffset = ReadPositive(spec, ++at, kAfterPoint, "position de caractère nulle");
  }
  at += ApplyLetters(spec.substr(at), key.spec, key.orderings, BlanksAt::kStart);
  if (Follows(spec, at, ',')) {
    key.spec.hasEnd = true;
    key.spec.endField = ReadPositive(spec, ++at, "nombre invalide après « , »", kFieldZero);
    if (Follows(spec, at, '.')) key.spec.endOffset = ReadNumber(spec, ++at, kAfterPoint);
    at += ApplyLetters(spec.substr(at), key.spec, key.orderings, BlanksAt::kEnd);
  }
  if (at < spec.size()) BadKey(spec, at, "caractère en trop");
  return key;
}

int KeyOptionsReader::Operand(std::string_view operand, std::optional<std::string_view> next) {
  if (!operand.starts_with('+')) return 0;
  // "+F.C" counts from 0; anything else after the "+" makes the operand a file name, as it was.
  const std::string_view start = operand.substr(1);
  Draft key;
  key.obsolete = true;
  const std::optional<Count> field = ReadCount(start);
  if (!field) return 0;
  key.spec.startField = field->value;
  size_t at = field->length;
  if (Follows(start, at, '.')) {
    const std::optional<Count> offset = ReadCount(start.substr(++at));
    if (!offset) return 0;
    key.spec.startOffset = offset->value;
    at += offset->length;
  }
  at += ApplyLetters(start.substr(at), key.spec, key.orderings, BlanksAt::kStart);
  if (at < start.size()) return 0;
  const bool withEnd =
      next && next->size() >= 2 && (*next)[0] == '-' && (*next)[1] >= '0' && (*next)[1] <= '9';
  if (withEnd) AddObsoleteEnd(key, *next);
  keys_.push_back(key);
  return withEnd ? 2 : 1;
}

// "-F.C" ends the key before field F (from 0) when C is 0, that is at the end of field F - 1; with
// C > 0 it ends after C bytes of field F. "-0" ends the key with the first field.
void KeyOptionsReader::AddObsoleteEnd(Draft& key, std::string_view end) {
  size_t at = 1;
  key.spec.hasEnd = true;
  key.spec.endField = ReadNumber(end, at, "nombre invalide après « - »");
  if (Follows(end, at, '.')) key.spec.endOffset = ReadNumber(end, ++at, kAfterPoint);
  if (key.spec.endOffset == 0 && key.spec.endField > 0) --key.spec.endField;
  at += ApplyLetters(end.substr(at), key.spec, key.orderings, BlanksAt::kEnd);
  if (at < end.size()) BadKey(end, at, "caractère en trop");
}

void KeyOptionsReader::SetSeparator(std::string_view option, std::string_view value) {
  if (value.empty()) {
    throw KeyError("valeur invalide pour " + Quoted(Shown(option)) + " : séparateur vide", kUsageStatus);
  }
  if (value.size() > 1 && value != "\\0") {
    throw KeyError("valeur invalide pour " + Quoted(Shown(option)) + " : " + Quoted(value) +
                       " (un séparateur d'un seul caractère attendu, ou « \\0 » pour NUL)",
                   kUsageStatus);
  }
  const char separator = value.size() > 1 ? '\0' : value[0];
  if (list_.separator && *list_.separator != separator) {
    throw KeyError("séparateurs incompatibles pour " + Quoted(Shown(option)) + " : " +
                       Quoted(std::string(1, *list_.separator)) + " puis " + Quoted(value),
                   kUsageStatus);
  }
  list_.separator = separator;
}

// A word of --sort, or any beginning of one that begins no other.
void KeyOptionsReader::SetSortWord(std::string_view value) {
  char letter = 0;
  int candidates = 0;
  for (const auto& [word, wordLetter] : kSortWords) {
    if (word == value) {
      candidates = 1;
      letter = wordLetter;
      break;
    }
    if (word.starts_with(value)) {
      ++candidates;
      letter = wordLetter;
    }
  }
  if (candidates != 1) {
    throw KeyError(std::string(candidates == 0 ? "valeur invalide" : "valeur ambiguë") +
                       " pour « --sort » : " + Quoted(value) +
                       " (general-numeric, human-numeric, month, numeric, random ou version)",
                   kSortWordStatus);
  }
  ApplyLetters(std::string_view(&letter, 1), global_.spec, global_.orderings, BlanksAt::kBoth);
}

KeyList KeyOptionsReader::Finish() const {
  KeyList list = list_;
  std::vector<Draft> keys = keys_;
  for (Draft& key : keys) {
    if (!Plain(key.spec, key.orderings) || key.spec.reverse) continue;
    const KeySpec position = key.spec;
    key = global_;
    key.spec.startField = position.startField;
    key.spec.startOffset = position.startOffset;
    key.spec.hasEnd = position.hasEnd;
    key.spec.endField = position.endField;
    key.spec.endOffset = position.endOffset;
  }
  // Global options alone make one key of the whole line; -r alone only reverses the whole line.
  if (keys.empty() && !Plain(global_.spec, global_.orderings)) {
    keys.push_back(global_);
  }
  for (Draft& key : keys) {
    CheckCompatible(key.spec, key.orderings);
    key.spec.ordering = Strongest(key.orderings);
    list.keys.push_back(key.spec);
  }
  list.reverse = global_.spec.reverse;
  return list;
}

}  // namespace ombrelis
