#include "cli/SharedOptions.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace ombrelis {

namespace {

std::vector<const SortAlgorithm*> AlgorithmsNamed(const AlgorithmTable& table, std::string_view names) {
  std::vector<const SortAlgorithm*> algorithms;
  for (const std::string& name : SplitNames("algorithm", names)) {
    const SortAlgorithm* algorithm = table.Find(name);
    if (!algorithm)
      throw UsageError("algorithme inconnu " + Quoted(name) + " (choix : " + table.Names() + ")");
    if (std::find(algorithms.begin(), algorithms.end(), algorithm) != algorithms.end()) {
      throw UsageError("algorithme nommé deux fois " + Quoted(name));
    }
    algorithms.push_back(algorithm);
  }
  return algorithms;
}

}  // namespace

OptionSpec AlgorithmsOption(const AlgorithmTable& table, std::vector<const SortAlgorithm*>& algorithms) {
  return {"algorithm", 0, "A[,B...]", "algorithmes à mesurer (ombrelis par défaut), ci-dessous",
          [&table, &algorithms](std::string_view v) { algorithms = AlgorithmsNamed(table, v); }};
}

std::string AlgorithmListHelp(const AlgorithmTable& table) {
  constexpr size_t kIndent = 2;
  return "Algorithmes :\n" + std::string(kIndent, ' ') + Wrapped(table.Names(), kIndent) + "\n";
}

OptionSpec CountOption(int32_t& count) {
  return {"count", 0, "N", "nombre de chaînes (200 par défaut)", [&count](std::string_view v) {
            count = ParseInt32("count", v);
            if (count < 0) throw UsageError("le nombre de chaînes ne peut pas être négatif");
          }};
}

OptionSpec DescendingOption(uint8_t& direction) {
  return FlagOption("descending", 0, "ordre décroissant", [&direction] { direction = 0; });
}

OptionSpec ZeroTerminatedOption(std::string help, char& terminator) {
  return FlagOption("zero-terminated", 'z', std::move(help), [&terminator] { terminator = '\0'; });
}

MeasureOptions MeasureOptionsFor(const AlgorithmTable& table, MeasureSettings& settings, std::string runsHelp,
                                 std::string seedHelp, std::string csvHelp) {
  return {
      AlgorithmsOption(table, settings.algorithms),
      IntegerOption("length", "L", "longueur de chaque chaîne (250 par défaut)", settings.length),
      IntegerOption("depth", "D", "profondeur du tri (250 par défaut)", settings.depth),
      IntegerOption("runs", "R", std::move(runsHelp), settings.runs),
      SeedOption(std::move(seedHelp), settings.seed),
      FileOption("csv", std::move(csvHelp), settings.csvFile),
      HelpOption(settings.help),
  };
}

void CompleteMeasureSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                             MeasureSettings& settings) {
  RefuseOperands(operands);
  if (settings.algorithms.empty()) settings.algorithms = {table.Find("ombrelis")};
  if (settings.runs < 1) throw UsageError("il faut au moins un essai (--runs)");
}

}  // namespace ombrelis
