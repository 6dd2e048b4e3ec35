#include "cli/SharedOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <filesystem>

#include "data/LineInput.h"
#include "strings/SysUtils.h"

namespace ombrelis {

namespace {

// Keeps the order in which the names were given and stores the table's own pointers. An unknown or
// repeated name raises before anything is returned, so the caller's list keeps its earlier
// content.
std::vector<const SortAlgorithm*> AlgorithmsNamed(const AlgorithmTable& table, std::string_view names) {
  std::vector<const SortAlgorithm*> algorithms;
  for (const std::string& name : SplitNames("algorithm", names)) {
    const SortAlgorithm* algorithm = table.Find(name);
    if (!algorithm)
      throw UsageError("algorithme inconnu " + Quoted(name) + " (choix : " + table.Names() + ")");
    // Entries are compared by address: "ombrelis,quicksort,ombrelis" fails at its third name.
    if (std::find(algorithms.begin(), algorithms.end(), algorithm) != algorithms.end()) {
      throw UsageError("algorithme nommé deux fois " + Quoted(name));
    }
    algorithms.push_back(algorithm);
  }
  return algorithms;
}

// Which file a name stands for, as far as writing it could harm another: a regular file by its device
// and inode, a name that is no file yet by its place. Nothing for other files ("-" is standard input).
struct FileIdentity {
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path place;  // for a name that is no file yet
};

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  struct stat status {};
  const int found = name == "-" ? fstat(STDIN_FILENO, &status) : stat(name.c_str(), &status);
  if (found == 0) {
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{true, status.st_dev, status.st_ino, {}};
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  std::filesystem::path place = std::filesystem::weakly_canonical(absolute, error);
  if (error) place = absolute.lexically_normal();
  return FileIdentity{false, 0, 0, std::move(place)};
}

bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
  if (!a || !b || a->regular != b->regular) return false;
  return a->regular ? a->device == b->device && a->inode == b->inode : a->place == b->place;
}

}  // namespace

void CollateAsTheEnvironmentSays() {
  std::setlocale(LC_COLLATE, "");
  std::setlocale(LC_CTYPE, "");
}

// A second --algorithm replaces the first list instead of adding to it, so the refusal of repeated
// names covers one value at a time.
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

// ParseInt32 has already refused text outside the 32-bit range, so only the sign is left to check;
// zero is accepted.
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
      VersionOption(settings.version),
  };
}

void CompleteMeasureSettings(const AlgorithmTable& table, const std::vector<std::string>& operands,
                             MeasureSettings& settings) {
  RefuseOperands(operands);
  // The table must hold an entry of this name, since the pointer is stored as Find returns it.
  if (settings.algorithms.empty()) settings.algorithms = {table.Find("ombrelis")};
  if (settings.runs < 1) throw UsageError("il faut au moins un essai (--runs)");
  if (settings.runs > kMostRuns)
    throw UsageError("au plus " + std::to_string(kMostRuns) + " essais (--runs)");
  // Since kind is optional, an explicit --kind letters is refused here too, although letters is
  // also the default.
  if (settings.inputFile && settings.kind)
    throw UsageError("--kind et --input ne vont pas ensemble : les chaînes viennent de l'un ou de l'autre");
  if (!settings.inputFile && settings.terminator != '\n') throw UsageError("-z ne sert qu'avec --input");
}

void CheckWarmup(int32_t warmup) {
  if (warmup < 0) throw UsageError("le nombre d'essais d'échauffement ne peut pas être négatif");
  if (warmup > kMostRuns)
    throw UsageError("au plus " + std::to_string(kMostRuns) + " essais d'échauffement (--warmup)");
}

const DataKindInfo* ListKind(const MeasureSettings& settings) {
  return settings.inputFile ? nullptr : &DescribeDataKind(settings.kind.value_or(DataKind::Letters));
}

ListSource MakeListSource(const MeasureSettings& settings, std::optional<int64_t> mostStrings) {
  if (const DataKindInfo* kind = ListKind(settings)) return ListSource(kind->kind, settings.length);
  InputStrings input;
  ReadStrings(
      {*settings.inputFile}, settings.terminator, input,
      {.mostStrings = mostStrings ? static_cast<size_t>(std::max<int64_t>(*mostStrings, 0)) : kEveryString});
  return ListSource(std::move(input));
}

std::string ListDescription(const MeasureSettings& settings) {
  const DataKindInfo* kind = ListKind(settings);
  if (!kind) return "de " + Quoted(*settings.inputFile);
  const std::string length = "de " + std::to_string(settings.length) + " caractères";
  // Letters goes unnamed: a length of 250 gives "de 250 caractères". A kind without a fixed length
  // leaves the length out, as --length does not govern it.
  if (kind->kind == DataKind::Letters) return length;
  return (kind->fixedLength ? length + " " : "") + "de type " + std::string(kind->name);
}

ListOrigin ListOriginOf(const MeasureSettings& settings, int64_t seed) {
  const DataKindInfo* kind = ListKind(settings);
  if (!kind) return {"", std::nullopt, settings.inputFile, std::nullopt};
  const auto length = kind->fixedLength ? std::optional(settings.length) : std::nullopt;
  return {std::string(kind->name), length, std::nullopt, seed};
}

void RefuseSharedReportFiles(const MeasureSettings& settings, const std::vector<ReportFile>& reports) {
  const auto input = settings.inputFile ? IdentityOf(*settings.inputFile) : std::nullopt;
  std::vector<std::optional<FileIdentity>> identities;
  for (const ReportFile& report : reports) {
    const std::optional<FileIdentity> identity = IdentityOf(report.name);
    if (SameFile(identity, input))
      throw UsageError(report.option + " et --input nomment le même fichier " + Quoted(report.name) +
                       " : le rapport écraserait les chaînes à mesurer");
    for (size_t k = 0; k < identities.size(); ++k) {
      if (SameFile(identity, identities[k]))
        throw UsageError(reports[k].option + " et " + report.option + " nomment le même fichier " +
                         Quoted(report.name) + " : un rapport remplacerait l'autre");
    }
    identities.push_back(identity);
  }
}

}  // namespace ombrelis
