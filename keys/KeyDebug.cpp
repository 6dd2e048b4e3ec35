#include "keys/KeyDebug.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "keys/KeyFields.h"
#include "strings/SysUtils.h"

namespace ombrelis {

namespace {

struct MessageText {
  DebugMessage message;
  std::string_view text;
};

// Every word that --debug prints, in one table.
constexpr MessageText kMessages[] = {
    {DebugMessage::kLocaleFailed, "échec du réglage de la locale"},
    {DebugMessage::kCollation, "ordre du texte selon les règles de tri de %s"},
    {DebugMessage::kByteComparison, "ordre du texte par comparaison simple des octets"},
    {DebugMessage::kObsoleteKey, "clé %s de forme désuète ; préférer %s"},
    {DebugMessage::kZeroWidth, "la clé %s est de largeur nulle et ne compte pas"},
    {DebugMessage::kLeadingBlanks, "les blancs de tête comptent dans la clé %s ; ajouter peut-être « b »"},
    {DebugMessage::kNumericSpans, "la clé %s est numérique et s'étend sur plusieurs champs"},
    {DebugMessage::kSeparatorMinus, "le séparateur de champs %s se lit comme un signe moins dans les nombres"},
    {DebugMessage::kSeparatorPlus, "le séparateur de champs %s se lit comme un signe plus dans les nombres"},
    {DebugMessage::kSeparatorDecimalPoint,
     "le séparateur de champs %s se lit comme la marque décimale dans les nombres"},
    {DebugMessage::kSeparatorGroup,
     "le séparateur de champs %s se lit comme le séparateur des milliers dans les nombres"},
    {DebugMessage::kDecimalPoint, "les nombres ont %s pour marque décimale dans cette locale"},
    {DebugMessage::kDecimalPointNote, "remarque : les nombres ont %s pour marque décimale dans cette locale"},
    {DebugMessage::kMultibyteGroup, "le séparateur des milliers de cette locale, de plusieurs octets, n'est pas lu"},
    {DebugMessage::kOptionIgnored, "l'option %s ne compte pas"},
    {DebugMessage::kOptionsIgnored, "les options %s ne comptent pas"},
    {DebugMessage::kReverseLastResort, "l'option « -r » ne s'applique qu'à la comparaison de dernier recours"},
    {DebugMessage::kNoMatch, "^ aucune correspondance pour la clé"},
    {DebugMessage::kIncompatible, "les options %s ne vont pas ensemble"},
};

bool IsNumeric(const KeySpec& key) {
  return key.ordering == KeyOrdering::kNumeric || key.ordering == KeyOrdering::kGeneralNumeric ||
         key.ordering == KeyOrdering::kHumanNumeric;
}

bool SpansFields(const KeySpec& key) { return !key.hasEnd || key.startField < key.endField; }

std::string Number(size_t value) { return std::to_string(value); }

// The old form as GNU shows it back, by its fields alone, and the "-k" that says the same.
std::vector<std::string> ObsoleteForms(const KeySpec& key) {
  std::string old = std::string("+").append(Number(key.startField));
  std::string modern = std::string("-k ").append(Number(key.startField + 1));
  if (key.hasEnd) {
    old.append(" -").append(Number(key.endField + 1));
    modern.append(",").append(Number(key.endField + 1));
  }
  return {Quoted(old), Quoted(modern)};
}

// Warnings about one key, numbered from 1; wholeLineOnly when global options made it.
void KeyWarnings(const KeyList& list, size_t index, bool obsolete, bool wholeLineOnly,
                 std::vector<std::string>& out) {
  const KeySpec& key = list.keys[index];
  const std::string number = Number(index + 1);
  if (obsolete) out.push_back(DebugText(DebugMessage::kObsoleteKey, ObsoleteForms(key)));
  const bool zeroWidth = key.hasEnd && key.endField < key.startField;
  if (zeroWidth) out.push_back(DebugText(DebugMessage::kZeroWidth, {number}));
  if (zeroWidth || wholeLineOnly) return;
  const bool skipsImplicitly = IsNumeric(key) || key.ordering == KeyOrdering::kMonth;
  const bool withinFirstField = key.hasEnd && key.endField == 0 && key.endOffset != 0;
  const bool blanksCount = (!key.skipStartBlanks && (!skipsImplicitly || key.startOffset != 0)) ||
                           (!key.skipEndBlanks && key.hasEnd && key.endOffset != 0);
  if (!list.separator && !withinFirstField && blanksCount)
    out.push_back(DebugText(DebugMessage::kLeadingBlanks, {number}));
  if (IsNumeric(key) && SpansFields(key)) out.push_back(DebugText(DebugMessage::kNumericSpans, {number}));
}

// How numbers that span fields read the field separator; true when that told the decimal point.
bool SeparatorInNumbers(const std::string& separator, std::string_view point, std::string_view group,
                        bool generalSpans, std::vector<std::string>& out) {
  const std::vector<std::string> shown = {Quoted(separator)};
  if (separator == group) {
    out.push_back(DebugText(DebugMessage::kSeparatorGroup, shown));
  } else if (separator == point) {
    out.push_back(DebugText(DebugMessage::kSeparatorDecimalPoint, shown));
  } else {
    if (separator == "-") out.push_back(DebugText(DebugMessage::kSeparatorMinus, shown));
    if (separator == "+" && generalSpans) out.push_back(DebugText(DebugMessage::kSeparatorPlus, shown));
    return false;
  }
  return true;
}

// How a field separator may read within numbers that span fields, then which decimal point they use.
void NumberWarnings(const KeyList& list, bool wholeLineOnly, std::vector<std::string>& out) {
  bool numeric = false;
  bool decimal = false;  // -n or -h, which read the locale's group separator
  bool spans = false;
  bool generalSpans = false;
  for (const KeySpec& key : list.keys) {
    numeric = numeric || IsNumeric(key);
    decimal = decimal || key.ordering == KeyOrdering::kNumeric || key.ordering == KeyOrdering::kHumanNumeric;
    const bool keySpans = !wholeLineOnly && IsNumeric(key) && SpansFields(key);
    spans = spans || keySpans;
    generalSpans = generalSpans || (keySpans && key.ordering == KeyOrdering::kGeneralNumeric);
  }
  if (!numeric) return;
  const std::lconv* numbers = std::localeconv();
  const std::string_view point = numbers->decimal_point;
  const std::string_view group = numbers->thousands_sep;
  const std::string separator = list.separator ? std::string(1, *list.separator) : std::string();
  const bool pointTold = spans && list.separator && SeparatorInNumbers(separator, point, group, generalSpans, out);
  if (!pointTold) {
    out.push_back(DebugText(separator == point ? DebugMessage::kDecimalPoint : DebugMessage::kDecimalPointNote,
                            {Quoted(point)}));
  }
  if (decimal && group.size() > 1) out.push_back(DebugText(DebugMessage::kMultibyteGroup));
}

// The global options as --debug tells them: the orderings apart, since several may be given.
struct GlobalOptions {
  KeySpec spec;
  std::vector<KeyOrdering> orderings;
};

constexpr KeyOrdering kOrderings[] = {KeyOrdering::kNumeric, KeyOrdering::kGeneralNumeric, KeyOrdering::kHumanNumeric,
                                      KeyOrdering::kMonth,   KeyOrdering::kRandom,         KeyOrdering::kVersion};

// Clears each global option that some key has too; what remains no key takes.
GlobalOptions UnusedGlobalOptions(const KeyOptionsReader& reader, const KeyList& list) {
  GlobalOptions unused{reader.GlobalOptions(), {}};
  for (KeyOrdering ordering : kOrderings) {
    if (reader.GlobalOrdering(ordering)) unused.orderings.push_back(ordering);
  }
  for (const KeySpec& key : list.keys) {
    KeySpec& spec = unused.spec;
    if (spec.ignored == key.ignored) spec.ignored = Ignored::kNone;
    if (spec.foldCase == key.foldCase) spec.foldCase = false;
    if (spec.skipStartBlanks == key.skipStartBlanks) spec.skipStartBlanks = false;
    if (spec.skipEndBlanks == key.skipEndBlanks) spec.skipEndBlanks = false;
    if (spec.reverse == key.reverse) spec.reverse = false;
    std::erase(unused.orderings, key.ordering);
  }
  return unused;
}

std::string OptionLetters(const GlobalOptions& options) {
  const auto has = [&options](KeyOrdering ordering) {
    return std::find(options.orderings.begin(), options.orderings.end(), ordering) != options.orderings.end();
  };
  const KeySpec& spec = options.spec;
  std::string letters;
  const auto add = [&letters](bool given, char letter) {
    if (given) letters += letter;
  };
  add(spec.skipStartBlanks || spec.skipEndBlanks, 'b');
  add(spec.ignored == Ignored::kNonDictionary, 'd');
  add(spec.foldCase, 'f');
  add(has(KeyOrdering::kGeneralNumeric), 'g');
  add(has(KeyOrdering::kHumanNumeric), 'h');
  add(spec.ignored == Ignored::kNonPrinting, 'i');
  add(has(KeyOrdering::kMonth), 'M');
  add(has(KeyOrdering::kNumeric), 'n');
  add(has(KeyOrdering::kRandom), 'R');
  add(spec.reverse, 'r');
  add(has(KeyOrdering::kVersion), 'V');
  return letters;
}

// The global options that no key takes; a -r among them still orders the last-resort comparison.
void IgnoredWarnings(const KeyOptionsReader& reader, const KeyList& list, std::vector<std::string>& out) {
  if (list.keys.empty()) return;
  GlobalOptions unused = UnusedGlobalOptions(reader, list);
  const bool lastResort = !(list.stable || list.unique);
  const bool reverseLeft = unused.spec.reverse;
  if (lastResort) unused.spec.reverse = false;
  if (const std::string letters = OptionLetters(unused); !letters.empty()) {
    out.push_back(DebugText(letters.size() == 1 ? DebugMessage::kOptionIgnored : DebugMessage::kOptionsIgnored,
                            {Quoted(std::string("-").append(letters))}));
  }
  if (reverseLeft && lastResort) out.push_back(DebugText(DebugMessage::kReverseLastResort));
}

// Columns as a terminal shows text in the locale: a character's width, 0 for a control character,
// 1 for a byte that begins no character and for an unfinished one at the end; a tab counts 1.
size_t DisplayWidth(std::string_view text) {
  size_t width = 0;
  for (char c : text) width += c == '\t';
  if (MB_CUR_MAX == 1) {
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      width += std::isprint(byte) || !std::iscntrl(byte);
    }
    return width;
  }
  std::mbstate_t state{};
  for (size_t at = 0; at < text.size();) {
    wchar_t character = 0;
    const size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    if (length == static_cast<size_t>(-2)) return width + 1;
    if (length == static_cast<size_t>(-1)) {
      ++width;
      ++at;
      state = {};
      continue;
    }
    const int columns = wcwidth(character);
    width += columns >= 0 ? static_cast<size_t>(columns) : !std::iswcntrl(static_cast<wint_t>(character));
    at += length == 0 ? 1 : length;
  }
  return width;
}

// Where the number that begins text ends as -n and -h read it: an optional minus, digits with
// group separators between them, the decimal point and more digits, a size's suffix for -h. 0 when
// no digit is found. The separators match as in a size's scan, for a number's as well: GNU finds the
// extent of both that way.
size_t DecimalEnd(std::string_view text, const LocaleRules& rules, bool size) {
  constexpr auto kReading = LocaleRules::Reading::kSizeSuffix;
  const auto digit = [&text](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  bool digits = false;
  bool endsWithGroup = false;
  for (; digit(at); endsWithGroup = at < text.size() && rules.IsThousandsSeparator(text[at], kReading),
                    at += endsWithGroup) {
    digits = true;
    ++at;
  }
  if (endsWithGroup) return at - 1;
  if (at < text.size() && rules.IsDecimalPoint(text[at], kReading)) {
    for (++at; digit(at); ++at) digits = true;
  }
  if (!digits) return 0;
  constexpr std::string_view kSuffixes = "KkMGTPEZYRQ";
  return at + (size && at < text.size() && kSuffixes.find(text[at]) != std::string_view::npos);
}

// Where the number or month that begins text ends, as the key's ordering reads it.
size_t NumberEnd(std::string_view text, const KeySpec& spec, const LocaleRules& rules) {
  if (spec.ordering == KeyOrdering::kMonth) {
    size_t end = 0;
    rules.Month(text, end);
    return end;
  }
  if (spec.ordering == KeyOrdering::kGeneralNumeric) {
    const std::string copy(text);
    char* stop = nullptr;
    std::strtold(copy.c_str(), &stop);
    return static_cast<size_t>(stop - copy.c_str());
  }
  return DecimalEnd(text, rules, spec.ordering == KeyOrdering::kHumanNumeric);
}

// The part of a key that its ordering reads. A key that starts with the line ("-k1", "-k1.1", the
// global options' key) is marked from there, its blanks skipped up to its end when it skips them;
// any other starts where its field and offset say. Numbers and months skip the blanks before them
// up to the key's end (to the line's where the key ends before it starts, which then matches
// nothing) and end where they end.
std::string_view OrderedPart(std::string_view line, const KeySpec& spec, std::optional<char> separator,
                             const LocaleRules& rules) {
  KeyBounds bounds = KeyPosition(line, spec, separator, rules);
  const bool reads = IsNumeric(spec) || spec.ordering == KeyOrdering::kMonth;
  const bool fromLineStart = spec.startField == 0 && spec.startOffset == 0;
  if (fromLineStart) bounds.start = 0;
  if (!reads && !(fromLineStart && spec.skipStartBlanks))
    return line.substr(bounds.start, std::max(bounds.start, bounds.end) - bounds.start);
  const size_t skipEnd = bounds.end < bounds.start ? line.size() : bounds.end;
  size_t start = bounds.start;
  while (start < skipEnd && rules.IsBlank(static_cast<unsigned char>(line[start]))) ++start;
  if (bounds.end < bounds.start) return line.substr(start, 0);
  const std::string_view key = line.substr(start, bounds.end - start);
  return reads ? key.substr(0, NumberEnd(key, spec, rules)) : key;
}

void AppendMark(std::string_view line, std::string_view part, std::string& out) {
  out.append(DisplayWidth(line.substr(0, static_cast<size_t>(part.data() - line.data()))), ' ');
  if (const size_t width = DisplayWidth(part); width == 0) {
    out += DebugText(DebugMessage::kNoMatch);
  } else {
    out.append(width, '_');
  }
  out += '\n';
}

}  // namespace

std::string DebugText(DebugMessage message, const std::vector<std::string>& arguments) {
  std::string_view text;
  for (const MessageText& entry : kMessages) {
    if (entry.message == message) text = entry.text;
  }
  std::string out;
  size_t next = 0;
  for (size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s")) {
    out.append(text.substr(0, at));
    if (next < arguments.size()) out += arguments[next++];
    text.remove_prefix(at + 2);
  }
  return out.append(text);
}

std::vector<std::string> DebugWarnings(const KeyOptionsReader& reader, const LocaleRules& rules, bool localeSet) {
  std::vector<std::string> out;
  if (!localeSet) out.push_back(DebugText(DebugMessage::kLocaleFailed));
  if (rules.CollatesText()) {
    out.push_back(DebugText(DebugMessage::kCollation, {Quoted(std::setlocale(LC_COLLATE, nullptr))}));
  } else {
    out.push_back(DebugText(DebugMessage::kByteComparison));
  }
  const KeyList list = reader.Finish();
  const bool wholeLineOnly = reader.OnlyGlobalKey();
  for (size_t i = 0; i < list.keys.size(); ++i) KeyWarnings(list, i, reader.IsObsolete(i), wholeLineOnly, out);
  NumberWarnings(list, wholeLineOnly, out);
  IgnoredWarnings(reader, list, out);
  return out;
}

void AppendAnnotatedLine(std::string_view line, const KeyList& keys, const LocaleRules& rules, std::string& out) {
  for (char c : line) out += c == '\t' ? '>' : c;
  out += '\n';
  for (const KeySpec& key : keys.keys)
    AppendMark(line, OrderedPart(line, key, keys.separator, rules), out);
  if (keys.keys.empty() || !(keys.stable || keys.unique)) AppendMark(line, line, out);
}

}  // namespace ombrelis
