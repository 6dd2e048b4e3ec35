#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>

#include "platform/SysUtils.h"

namespace ombrelis {

namespace {

// The option of that name, or the only one whose name begins with it, as GNU tools accept.
const OptionSpec& FindLong(const std::vector<OptionSpec>& specs, std::string_view name,
                           std::string_view argument) {
  const auto exact = std::find_if(specs.begin(), specs.end(),
                                  [&](const OptionSpec& s) { return !s.name.empty() && s.name == name; });
  if (exact != specs.end()) return *exact;
  std::vector<const OptionSpec*> candidates;
  for (const OptionSpec& spec : specs) {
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
  const auto found =
      std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.letter == letter; });
  return found == specs.end() ? nullptr : &*found;
}

}  // namespace

std::vector<std::string> ParseOptions(std::span<char* const> arguments,
                                      const std::vector<OptionSpec>& specs) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      operands.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      const size_t equals = body.find('=');
      const OptionSpec* spec = &FindLong(specs, body.substr(0, equals), argument);
      const std::string shown = "--" + std::string(spec->name);
      if (!spec->takesValue) {
        if (equals != std::string_view::npos)
          throw UsageError("l'option " + Quoted(shown) + " ne prend pas de valeur");
        spec->apply({});
      } else if (equals != std::string_view::npos) {
        spec->apply(body.substr(equals + 1));
      } else if (spec->valueOptional) {
        spec->apply({});
      } else {
        if (i + 1 == arguments.size()) throw UsageError("l'option " + Quoted(shown) + " attend une valeur");
        spec->apply(arguments[++i]);
      }
    } else {
      // A group of one-letter options, such as -ru; one that takes a value takes the rest of the group,
      // or the next argument when the group ends with it.
      const std::string_view group = argument.substr(1);
      for (size_t k = 0; k < group.size(); ++k) {
        const OptionSpec* spec = FindLetter(specs, group[k]);
        if (!spec) throw UsageError("option inconnue " + Quoted(std::string("-") + group[k]));
        if (!spec->takesValue || spec->valueOptional) {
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
        break;
      }
    }
  }
  return operands;
}

int32_t ParseInt32(std::string_view option, std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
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
    if (name.empty())
      throw UsageError("liste invalide pour " + Quoted("--" + std::string(option)) + " : " + Quoted(text));
    names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

}  // namespace ombrelis
