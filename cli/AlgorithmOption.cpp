/*
 * Resolves the algorithm names given to an option into entries, in the order given, throwing
 * UsageError at the first unknown or repeated one, and wraps the known names into help text.
 */
#include "cli/AlgorithmOption.h"

#include <algorithm>
#include <string>

#include "cli/CommandLine.h"
#include "platform/SysUtils.h"

namespace ombrelis {

std::vector<const SortAlgorithm*> AlgorithmsNamed(std::string_view option, std::string_view names) {
  std::vector<const SortAlgorithm*> algorithms;
  for (const std::string& name : SplitNames(option, names)) {
    const SortAlgorithm* algorithm = FindAlgorithm(name);
    if (!algorithm)
      throw UsageError("algorithme inconnu " + Quoted(name) + " (choix : " + AlgorithmNames() + ")");
    // Compares entries, not spellings: two names that find the same entry count as a repeat.
    if (std::find(algorithms.begin(), algorithms.end(), algorithm) != algorithms.end()) {
      throw UsageError("algorithme nommé deux fois " + Quoted(name));
    }
    algorithms.push_back(algorithm);
  }
  return algorithms;
}

std::string AlgorithmListHelp() {
  constexpr std::string_view kIndent = "  ";
  constexpr size_t kColumns = 80;
  std::string help = "Algorithmes :\n";
  std::string line(kIndent);
  for (const SortAlgorithm& algorithm : Algorithms()) {
    const std::string name = algorithm.name + (&algorithm == &Algorithms().back() ? "" : ",");
    // The comma is already in name: after 70 columns, 9 more characters make exactly 80 and stay,
    // 10 wrap. The first test keeps an overlong name from leaving a blank line before it.
    if (line.size() > kIndent.size() && line.size() + 1 + name.size() > kColumns) {
      help += line + "\n";
      line = kIndent;
    }
    line += (line.size() > kIndent.size() ? " " : "") + name;
  }
  return help + line + "\n";
}

}  // namespace ombrelis
