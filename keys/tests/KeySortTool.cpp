// keysort: standard input sorted with std::stable_sort by LineOrder::CompareLines, under sort(1)'s
// key and ordering options, for the differential test against sort(1) itself. It reads options
// as getopt does (bundled letters, "-kPOS", "--key=POS", "--key POS"), with -z; -u keeps the first
// line of each run of lines that compare equal.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"

using namespace ombrelis;

namespace {

constexpr std::string_view kValueLetters = "kt";
constexpr std::string_view kValueNames[] = {"key", "field-separator", "sort", "random-source"};

bool TakesValue(std::string_view name) {
  return std::find(std::begin(kValueNames), std::end(kValueNames), name) != std::end(kValueNames);
}

struct Arguments {
  KeyList keys;
  char terminator = '\n';
};

void Feed(KeyOptionsReader& reader, Arguments& arguments, std::string_view name, std::string_view value) {
  if (name == "z" || name == "zero-terminated") {
    arguments.terminator = '\0';
  } else if (!reader.Option(name, value)) {
    throw UsageError("option inconnue " + std::string(name));
  }
}

// Long options come whole ("--key=1,2" or "--key 1,2"): the test names them in full.
size_t ReadLong(KeyOptionsReader& reader, Arguments& arguments, const std::vector<std::string_view>& argv,
                size_t i) {
  const std::string_view body = argv[i].substr(2);
  const size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  if (equals != std::string_view::npos) {
    Feed(reader, arguments, name, body.substr(equals + 1));
  } else if (TakesValue(name) && i + 1 < argv.size()) {
    Feed(reader, arguments, name, argv[++i]);
  } else {
    Feed(reader, arguments, name, {});
  }
  return i;
}

size_t ReadLetters(KeyOptionsReader& reader, Arguments& arguments, const std::vector<std::string_view>& argv,
                   size_t i) {
  const std::string_view group = argv[i].substr(1);
  for (size_t k = 0; k < group.size(); ++k) {
    const std::string_view letter = group.substr(k, 1);
    if (kValueLetters.find(group[k]) == std::string_view::npos) {
      Feed(reader, arguments, letter, {});
      continue;
    }
    if (k + 1 < group.size()) {
      Feed(reader, arguments, letter, group.substr(k + 1));
    } else if (i + 1 < argv.size()) {
      Feed(reader, arguments, letter, argv[++i]);
    } else {
      throw UsageError("valeur manquante pour -" + std::string(letter));
    }
    break;
  }
  return i;
}

Arguments ReadArguments(const std::vector<std::string_view>& argv) {
  KeyOptionsReader reader;
  Arguments arguments;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (argv[i].starts_with("--")) {
      i = ReadLong(reader, arguments, argv, i);
    } else if (argv[i].size() > 1 && argv[i][0] == '-') {
      i = ReadLetters(reader, arguments, argv, i);
    } else {
      const auto next = i + 1 < argv.size() ? std::optional<std::string_view>(argv[i + 1]) : std::nullopt;
      const int taken = reader.Operand(argv[i], next);
      if (taken == 0) throw UsageError("fichier non lu " + std::string(argv[i]));
      i += static_cast<size_t>(taken - 1);
    }
  }
  arguments.keys = reader.Finish();
  return arguments;
}

std::vector<std::string> ReadLines(char terminator) {
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find(terminator, start);
    if (end == std::string::npos) end = input.size();
    lines.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  try {
    const Arguments arguments = ReadArguments(std::vector<std::string_view>(argv + 1, argv + argc));
    const LineOrder order(arguments.keys, LocaleRules::Current());
    std::vector<std::string> lines = ReadLines(arguments.terminator);
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
      return order.CompareLines(a, b) < 0;
    });
    const std::string* kept = nullptr;
    for (const std::string& line : lines) {
      if (arguments.keys.unique && kept != nullptr && order.CompareLines(*kept, line) == 0) continue;
      kept = &line;
      std::cout << line << arguments.terminator;
    }
    return 0;
  } catch (const KeyError& error) {
    std::cerr << "keysort : " << error.what() << '\n';
    return error.Status();
  } catch (const std::exception& error) {
    std::cerr << "keysort : " << error.what() << '\n';
    return 2;
  }
}
