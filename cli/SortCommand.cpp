// ombrelis-cli sort: the window's sorts as a filter over text files.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "measure/Algorithms.h"
#include "measure/BigStack.h"
#include "platform/TaskPool.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli sort [OPTION]... [FICHIER]...
Trie les chaînes des FICHIERs et les écrit sur la sortie standard, chacune suivie d'un saut de ligne.
Les FICHIERs sont lus en entier, dans l'ordre, avant toute écriture ; sans FICHIER, ou quand FICHIER
est -, l'entrée standard est lue. Chaque chaîne se termine par un saut de ligne, qui est retiré ; une
dernière chaîne sans saut de ligne compte ; tout autre octet, retour chariot et NUL compris, fait partie
de la chaîne.

  --algorithm NOM        ombrelis-parallel : tri par paquets sur plusieurs processeurs, ordre des codes
                         des caractères, stable (par défaut)
                         ombrelis : le même tri sur un seul processeur, celui de la fenêtre
                         quicksort : QuickSort récursif, ordre de collation de la locale
                         (prise de LC_ALL, LC_COLLATE ou LANG)
  --depth N              nombre de caractères de tête qui décident de l'ordre (250 par défaut) ;
                         0 et les valeurs négatives sont transmises telles quelles au tri
  --descending           ordre décroissant
  --parallel=N           trie avec au plus N fils d'exécution (par défaut, autant que de processeurs
                         disponibles pour le programme)
  -z, --zero-terminated  les chaînes se terminent par NUL au lieu du saut de ligne, en entrée et en sortie
  --help                 affiche cette aide et quitte

Code de sortie : 0 en cas de succès, 1 si un fichier est illisible ou la mémoire insuffisante,
2 si la ligne de commande est invalide.
)";

// More threads than this would only wait for the processors.
constexpr int32_t kMostThreads = 1024;

struct SortSettings {
  const SortAlgorithm* algorithm = FindAlgorithm("ombrelis-parallel");
  unsigned threads = AvailableCores();
  int32_t depth = 250;
  uint8_t direction = 1;
  char terminator = '\n';
  bool help = false;
};

const SortAlgorithm& SortingAlgorithm(std::string_view name) {
  const SortAlgorithm* algorithm = FindAlgorithm(name);
  if (!algorithm || (name != "ombrelis-parallel" && name != "ombrelis" && name != "quicksort")) {
    throw UsageError("algorithme inconnu « " + std::string(name) +
                     " » (ombrelis-parallel, ombrelis ou quicksort)");
  }
  return *algorithm;
}

unsigned ParseThreads(std::string_view text) {
  const int32_t threads = ParseInt32("parallel", text);
  if (threads < 1)
    throw UsageError("valeur invalide pour « --parallel » : « " + std::string(text) + " » (au moins 1)");
  return static_cast<unsigned>(std::min(threads, kMostThreads));
}

void Sort(const SortAlgorithm& algorithm, const SortSettings& settings, TStringList& list) {
  if (algorithm.sortOnThreads)
    algorithm.sortOnThreads(list, settings.depth, settings.direction, settings.threads);
  else
    algorithm.sort(list, settings.depth, settings.direction);
}

}  // namespace

int RunSortCommand(std::span<char* const> arguments) {
  SortSettings settings;
  std::vector<std::string> files = ParseOptions(
      arguments,
      {
          {"algorithm", 0, true, [&](std::string_view v) { settings.algorithm = &SortingAlgorithm(v); }},
          {"depth", 0, true, [&](std::string_view v) { settings.depth = ParseInt32("depth", v); }},
          {"descending", 0, false, [&](std::string_view) { settings.direction = 0; }},
          {"parallel", 0, true, [&](std::string_view v) { settings.threads = ParseThreads(v); }},
          {"zero-terminated", 'z', false, [&](std::string_view) { settings.terminator = '\0'; }},
          {"help", 0, false, [&](std::string_view) { settings.help = true; }},
      });
  if (settings.help) {
    std::cout << kHelp;
    return 0;
  }
  if (files.empty()) files.emplace_back("-");
  // The strings are released with the process, not one by one: that would only make the end slower.
  static InputStrings* const kept = new InputStrings;
  InputStrings& input = *kept;
  ReadStrings(files, settings.terminator, input);
  const SortAlgorithm& algorithm = *settings.algorithm;
  RunWithStack(
      StackBytesFor(algorithm, input.list.Count(), input.longest, settings.depth),
      [&] { Sort(algorithm, settings, input.list); }, Placement::AnyProcessor);
  WriteStrings(input.list, settings.terminator, STDOUT_FILENO);
  return 0;
}

}  // namespace ombrelis
