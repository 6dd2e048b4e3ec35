/*
 * Turns a command's arguments into calls on a table of option descriptions, and builds the help
 * text from the same table. ParseOptions walks the arguments once, looks each option up by long
 * name or letter, and hands its value to the entry's apply function, which writes straight into
 * the caller's variable. Effects therefore happen while reading: options that come before a faulty
 * one have already been applied when the UsageError leaves. The builders at the end make table
 * entries that hold references to those variables, so the variables must outlive the table.
 * HelpText lays the same entries out in two columns, measuring in characters rather than bytes.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "strings/SysUtils.h"
#include "system/Version.h"

namespace ombrelis {

namespace {

// The option of that name, or the only one whose name begins with it, as GNU tools accept.
const OptionSpec& FindLong(const std::vector<OptionSpec>& specs, std::string_view name,
                           std::string_view argument) {
  const auto exact = std::find_if(specs.begin(), specs.end(),
                                  [&](const OptionSpec& s) { return !s.name.empty() && s.name == name; });
  // An exact name wins before prefixes are tried; otherwise an option whose name begins another's
  // could never be chosen.
  if (exact != specs.end()) return *exact;
  std::vector<const OptionSpec*> candidates;
  for (const OptionSpec& spec : specs) {
    // An empty name, as in "--=x", is a prefix of every name, so it is kept from matching and ends
    // as an unknown option.
    if (!name.empty() && !spec.name.empty() && spec.name.starts_with(name)) candidates.push_back(&spec);
  }
  if (candidates.empty()) throw UsageError("option inconnue " + Quoted(argument));
  if (candidates.size() > 1) {
    std::string names;
    for (const OptionSpec* spec : candidates)
      names += (names.empty() ? "--" : ", --") + std::string(spec->name);
    throw UsageError("option ambiguë " + Quoted(argument) + " (" + names + ")");
  }
  return *candidates.front();
}

const OptionSpec* FindLetter(const std::vector<OptionSpec>& specs, char letter) {
  // Entries without a letter hold 0, which cannot match here: the letters come from
  // null-terminated arguments.
  const auto found =
      std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.letter == letter; });
  return found == specs.end() ? nullptr : &*found;
}

// The most columns a line of help takes, so that an 80-column terminal shows it whole.
constexpr size_t kLastColumn = 79;

// The columns a text takes on a terminal: one per character, as every character of the help texts
// is a narrow one.
size_t Columns(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 sequence (those not of the form 10xxxxxx): "é"
  // is two bytes but one column.
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The value's name in the help is also what makes an option take one, so an entry with
// valueOptional set needs a valueName too.
bool TakesValue(const OptionSpec& spec) { return !spec.valueName.empty(); }

// "-z, --zero-terminated" or "--count N": how the help names an option.
std::string HelpName(const OptionSpec& spec) {
  std::string shown;
  if (spec.letter) shown.append("-").append(1, spec.letter);
  if (spec.letter && !spec.name.empty()) shown.append(", ");
  if (!spec.name.empty()) shown.append("--").append(spec.name);
  if (spec.valueOptional)
    shown.append("[=").append(spec.valueName).append("]");
  else if (TakesValue(spec))
    shown.append(" ").append(spec.valueName);
  return shown;
}

}  // namespace

std::vector<std::string> ParseOptions(std::span<char* const> arguments,
                                      const std::vector<OptionSpec>& specs) {
  return ParseOptions(arguments, specs, nullptr);
}

std::vector<std::string> ParseOptions(std::span<char* const> arguments, const std::vector<OptionSpec>& specs,
                                      const OperandReader& readOperand) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" is an operand, and after "--" so is everything, even what begins with a dash.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      const auto next =
          i + 1 < arguments.size() ? std::optional<std::string_view>(arguments[i + 1]) : std::nullopt;
      // After "--" the reader is no longer asked, so an operand that looks like the older syntax
      // can still be passed.
      const int taken = optionsEnded || !readOperand ? 0 : readOperand(argument, next);
      if (taken == 0) operands.emplace_back(argument);
      // The loop itself steps over one argument, so only a count of 2 skips another: 0 and 1 add
      // nothing, 2 adds 1.
      i += static_cast<size_t>(std::max(taken, 1) - 1);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      const size_t equals = body.find('=');
      // Without "=", equals is npos and substr yields the whole body. The messages below use the
      // full name from the table even when a shortened one was typed.
      const OptionSpec* spec = &FindLong(specs, body.substr(0, equals), argument);
      const std::string shown = "--" + std::string(spec->name);
      if (!TakesValue(*spec)) {
        if (equals != std::string_view::npos)
          throw UsageError("l'option " + Quoted(shown) + " ne prend pas de valeur");
        spec->apply({});
      } else if (equals != std::string_view::npos) {
        spec->apply(body.substr(equals + 1));
      } else if (spec->valueOptional) {
        spec->apply({});
      } else {
        if (i + 1 == arguments.size()) throw UsageError("l'option " + Quoted(shown) + " attend une valeur");
        // The next argument is taken as it stands, dash included, so "--seed -5" gives -5 and a
        // "--" in this place is a value, not the end of the options.
        spec->apply(arguments[++i]);
      }
    } else {
      // A group of one-letter options, such as -ru; one that takes a value takes the rest of the group,
      // or the next argument when the group ends with it.
      const std::string_view group = argument.substr(1);
      for (size_t k = 0; k < group.size(); ++k) {
        const OptionSpec* spec = FindLetter(specs, group[k]);
        if (!spec) throw UsageError("option inconnue " + Quoted(std::string("-") + group[k]));
        // A letter never takes an optional value, so what follows it in the group is read as
        // further letters.
        if (!TakesValue(*spec) || spec->valueOptional) {
          spec->apply({});
          continue;
        }
        if (k + 1 < group.size()) {
          spec->apply(group.substr(k + 1));
        } else {
          if (i + 1 == arguments.size())
            throw UsageError("l'option " + Quoted(std::string("-") + group[k]) + " attend une valeur");
          spec->apply(arguments[++i]);
        }
        // The rest of the group or the next argument has been used as the value. In "-ruoFILE", r
        // and u are applied as flags, o receives "FILE", and F must not be looked up as a letter.
        break;
      }
    }
  }
  return operands;
}

void RefuseOperands(const std::vector<std::string>& operands) {
  if (!operands.empty()) throw UsageError("argument inattendu " + Quoted(operands.front()));
}

int32_t ParseInt32(std::string_view option, std::string_view text) {
  std::string_view digits = text;
  // from_chars does not accept a plus sign, so it is removed first. That would let "+-5" through
  // as -5, hence the second test below.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // All the text must be used: "12x" stops before the x, "2147483648" reports a range error, and
  // "" or "+" leaves no digits.
  const bool whole = !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  // from_chars accepts a minus sign itself; a sign after "+" is not a number.
  if (!whole || (digits.data() != text.data() && digits.starts_with('-'))) {
    throw UsageError("valeur invalide pour " + Quoted("--" + std::string(option)) + " : " + Quoted(text) +
                     " (entier attendu, de -2147483648 à 2147483647)");
  }
  return value;
}

std::vector<std::string> SplitNames(std::string_view option, std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // Refuses "", ",a", "a,,b" and "a,": after a final comma, start equals the text's size, where
    // substr still yields an empty name.
    if (name.empty())
      throw UsageError("liste invalide pour " + Quoted("--" + std::string(option)) + " : " + Quoted(text));
    names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

std::string Wrapped(std::string_view text, size_t indent) {
  const std::string newLine = std::string(1, '\n').append(indent, ' ');
  std::string wrapped;
  // column counts terminal columns, while lineStart is a byte position in wrapped that serves only
  // to tell whether the line has a word yet.
  size_t column = indent;
  size_t lineStart = 0;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    const size_t width = Columns(word);
    // Two spaces in a row give an empty word, which is skipped, so runs of spaces shrink to one.
    if (!word.empty()) {
      const bool lineEmpty = wrapped.size() == lineStart;
      // The 1 is the space before the word: at column 70 a word of 8 fits exactly, one of 9 moves
      // to the next line. A word too wide for any line is kept whole, since an empty line takes it
      // untested.
      if (!lineEmpty && column + 1 + width > kLastColumn) {
        wrapped += newLine;
        lineStart = wrapped.size();
        column = indent;
      } else if (!lineEmpty) {
        wrapped += ' ';
        ++column;
      }
      wrapped += word;
      column += width;
    }
    if (end < text.size() && text[end] == '\n') {
      wrapped += newLine;
      lineStart = wrapped.size();
      column = indent;
    }
    at = end + 1;
  }
  return wrapped;
}

std::string HelpSection(std::string_view heading, const std::vector<HelpEntry>& entries) {
  constexpr size_t kIndent = 2;
  constexpr size_t kGap = 2;
  size_t widest = 0;
  for (const HelpEntry& entry : entries) widest = std::max(widest, Columns(entry.name));
  std::string section = std::string(heading) + "\n";
  for (const HelpEntry& entry : entries) {
    // Padding is computed from columns, as accented names have more bytes than columns. With a
    // widest name of 20, every text starts at column 24, the indent given to Wrapped.
    section += std::string(kIndent, ' ') + entry.name + std::string(widest - Columns(entry.name) + kGap, ' ');
    section += Wrapped(entry.text, kIndent + widest + kGap) + "\n";
  }
  return section;
}

std::string HelpText(std::string_view head, const std::vector<OptionSpec>& specs,
                     const std::vector<std::string>& sections) {
  std::vector<HelpEntry> entries;
  for (const OptionSpec& spec : specs) entries.push_back({HelpName(spec), spec.help});
  std::string help(head);
  help.append("\n").append(HelpSection("Options :", entries));
  for (const std::string& section : sections) help.append("\n").append(section);
  return help;
}

// The option keeps a view of name and a reference to value, so both must outlive it. A refused
// number leaves value unchanged, and a repeated option keeps the last one.
OptionSpec IntegerOption(std::string_view name, std::string_view valueName, std::string help,
                         int32_t& value) {
  return {name, 0, valueName, std::move(help),
          [name, &value](std::string_view v) { value = ParseInt32(name, v); }};
}

// seed stays empty unless the option is given, which tells an absent seed from a seed of 0.
OptionSpec SeedOption(std::string help, std::optional<int32_t>& seed) {
  return {"seed", 0, "S", std::move(help), [&seed](std::string_view v) { seed = ParseInt32("seed", v); }};
}

OptionSpec FileOption(std::string_view name, std::string help, std::optional<std::string>& file) {
  return {name, 0, "FICHIER", std::move(help), [&file](std::string_view v) { file = std::string(v); }};
}

OptionSpec FlagOption(std::string_view name, char letter, std::string help, std::function<void()> set) {
  return {name, letter, {}, std::move(help), [set = std::move(set)](std::string_view) { set(); }};
}

// Only records the request: ParseOptions reads on, so a mistake after --help still raises its
// UsageError.
OptionSpec HelpOption(bool& help) {
  return FlagOption("help", 0, "affiche cette aide et quitte", [&help] { help = true; });
}

OptionSpec VersionOption(bool& version) {
  return FlagOption("version", 0, "affiche la version et quitte", [&version] { version = true; });
}

int PrintVersion() {
  std::cout << "ombrelis-cli " << kVersion << '\n';
  return 0;
}

}  // namespace ombrelis
