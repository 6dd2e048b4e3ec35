#include "cli/SharedOptions.h"

#include <algorithm>

#include "data/LineInput.h"
#include "strings/SysUtils.h"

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
  std::vector<HelpEntry> entries;
  for (const SortAlgorithm* algorithm : table.All())
    entries.push_back({algorithm->name, algorithm->description});
  return HelpSection("Algorithmes :", entries);
}

OptionSpec KindOption(std::string help, std::optional<DataKind>& kind) {
  return {"kind", 0, "K", std::move(help), [&kind](std::string_view v) {
            const DataKindInfo* found = FindDataKind(v);
            if (!found) {
              std::string names;
              for (const DataKindInfo& k : DataKinds())
                names += (names.empty() ? "" : ", ") + std::string(k.name);
              throw UsageError("type de données inconnu " + Quoted(v) + " (choix : " + names + ")");
            }
            kind = found->kind;
          }};
}

std::string DataKindListHelp() {
  std::vector<HelpEntry> entries;
  for (const DataKindInfo& kind : DataKinds())
    entries.push_back({std::string(kind.name), std::string(kind.description)});
  return HelpSection("Types de données (--kind) :", entries);
}

int32_t ParseCount(std::string_view text) {
  const int32_t count = ParseInt32("count", text);
  if (count < 0) throw UsageError("le nombre de chaînes ne peut pas être négatif");
  return count;
}

OptionSpec CountOption(int32_t& count) {
  return {"count", 0, "N", "nombre de chaînes (200 par défaut)",
          [&count](std::string_view v) { count = ParseCount(v); }};
}

OptionSpec DescendingOption(Direction& direction) {
  return FlagOption("descending", 0, "ordre décroissant",
                    [&direction] { direction = Direction::Descending; });
}

OptionSpec ZeroTerminatedOption(std::string help, char& terminator) {
  return FlagOption("zero-terminated", 'z', std::move(help), [&terminator] { terminator = '\0'; });
}

MeasureOptions MeasureOptionsFor(const AlgorithmTable& table, MeasureSettings& settings,
                                 std::string inputHelp, std::string runsHelp, std::string seedHelp,
                                 std::string csvHelp) {
  return {
      AlgorithmsOption(table, settings.algorithms),
      KindOption("type des chaînes aléatoires (letters par défaut), ci-dessous", settings.kind),
      FileOption("input", std::move(inputHelp), settings.inputFile),
      ZeroTerminatedOption(
          "avec --input, les chaînes du fichier finissent par NUL et non par un saut de ligne",
          settings.terminator),
      IntegerOption("length", "L",
                    "longueur de chaque chaîne (250 par défaut), sauf pour words et paths, dont les chaînes "
                    "ont leur longueur propre",
                    settings.length),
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
  if (settings.runs > kMostRuns)
    throw UsageError("au plus " + std::to_string(kMostRuns) + " essais (--runs)");
  if (settings.inputFile && settings.kind)
    throw UsageError("--kind et --input ne vont pas ensemble : les chaînes viennent de l'un ou de l'autre");
  if (!settings.inputFile && settings.terminator != '\n') throw UsageError("-z ne sert qu'avec --input");
}

const DataKindInfo* ListKind(const MeasureSettings& settings) {
  return settings.inputFile ? nullptr : &DescribeDataKind(settings.kind.value_or(DataKind::Letters));
}

ListSource MakeListSource(const MeasureSettings& settings) {
  if (const DataKindInfo* kind = ListKind(settings)) return ListSource(kind->kind, settings.length);
  InputStrings input;
  ReadStrings({*settings.inputFile}, settings.terminator, input);
  return ListSource(std::move(input));
}

std::string ListDescription(const MeasureSettings& settings) {
  const DataKindInfo* kind = ListKind(settings);
  if (!kind) return "de " + Quoted(*settings.inputFile);
  const std::string length = "de " + std::to_string(settings.length) + " caractères";
  if (kind->kind == DataKind::Letters) return length;
  return (kind->fixedLength ? length + " " : "") + "de type " + std::string(kind->name);
}

}  // namespace ombrelis
