// ombrelis-cli sort: the window's sorts as a filter over text files.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SharedOptions.h"
#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "measure/Algorithms.h"
#include "measure/BigStack.h"
#include "platform/SysUtils.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli sort [OPTION]... [FICHIER]...
Trie les chaînes des FICHIERs et les écrit sur la sortie standard, chacune
suivie d'un saut de ligne. Les FICHIERs sont lus en entier, dans l'ordre, avant
toute écriture ; sans FICHIER, ou quand FICHIER est -, l'entrée standard est
lue. Chaque chaîne se termine par un saut de ligne, qui est retiré ; une
dernière chaîne sans saut de ligne compte ; tout autre octet, retour chariot et
NUL compris, fait partie de la chaîne.
)";

constexpr const char* kExitStatusHelp =
    R"(Code de sortie : 0 en cas de succès, 1 si un fichier est illisible ou la
mémoire insuffisante, 2 si la ligne de commande est invalide ou la sortie
standard impossible à écrire.
)";

// The section on the names --algorithm accepts.
std::string AlgorithmHelp() {
  return HelpSection("Algorithmes :",
                     {{"ombrelis", "tri par paquets : ordre des codes des caractères, stable"},
                      {"quicksort",
                       "QuickSort récursif : ordre de collation de la locale (prise de LC_ALL, "
                       "LC_COLLATE ou LANG)"}});
}

struct SortSettings {
  const SortAlgorithm* algorithm = nullptr;
  int32_t depth = 250;
  uint8_t direction = 1;
  char terminator = '\n';
  bool help = false;
};

// The window's two routines, the only ones this command offers.
const SortAlgorithm& WindowAlgorithm(const AlgorithmTable& table, std::string_view name) {
  const SortAlgorithm* algorithm = table.Find(name);
  if (!algorithm || (name != "ombrelis" && name != "quicksort")) {
    throw UsageError("algorithme inconnu " + Quoted(name) + " (ombrelis ou quicksort)");
  }
  return *algorithm;
}

std::vector<OptionSpec> Options(const AlgorithmTable& table, SortSettings& s) {
  return {
      {"algorithm", 0, "NOM", "l'algorithme de tri (ombrelis par défaut), ci-dessous",
       [&table, &s](std::string_view v) { s.algorithm = &WindowAlgorithm(table, v); }},
      IntegerOption("depth", "N",
                    "nombre de caractères de tête qui décident de l'ordre (250 par défaut) ; "
                    "0 et les valeurs négatives sont transmises telles quelles au tri",
                    s.depth),
      DescendingOption(s.direction),
      ZeroTerminatedOption(
          "les chaînes se terminent par NUL au lieu du saut de ligne, en entrée et en sortie", s.terminator),
      HelpOption(s.help),
  };
}

}  // namespace

int RunSortCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  const AlgorithmTable& table = configuration.algorithms;
  SortSettings settings{.algorithm = table.Find("ombrelis")};
  const std::vector<OptionSpec> options = Options(table, settings);
  std::vector<std::string> files = ParseOptions(arguments, options);
  if (settings.help) {
    std::cout << HelpText(kHelpHead, options, {AlgorithmHelp(), kExitStatusHelp});
    return 0;
  }
  if (files.empty()) files.emplace_back("-");
  // The strings are released with the process, not one by one: that would only make the end slower.
  static InputStrings* const kept = new InputStrings;
  InputStrings& input = *kept;
  ReadStrings(files, settings.terminator, input);
  const SortAlgorithm& algorithm = *settings.algorithm;
  RunWithStack(
      StackBytesFor(algorithm, input.list.Count(), input.longest, settings.depth, configuration.stackMargin),
      [&] { algorithm.sort(input.list, settings.depth, settings.direction); }, Placement::AnyProcessor);
  WriteStrings(input.list, settings.terminator, STDOUT_FILENO);
  return 0;
}

}  // namespace ombrelis
