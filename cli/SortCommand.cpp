// ombrelis-cli sort: the window's sorts as a filter over text files.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "measure/Algorithms.h"
#include "measure/BigStack.h"
#include "platform/SysUtils.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli sort [OPTION]... [FICHIER]...
Trie les chaînes des FICHIERs et les écrit sur la sortie standard, chacune
suivie d'un saut de ligne. Les FICHIERs sont lus en entier, dans l'ordre, avant
toute écriture ; sans FICHIER, ou quand FICHIER est -, l'entrée standard est
lue. Chaque chaîne se termine par un saut de ligne, qui est retiré ; une
dernière chaîne sans saut de ligne compte ; tout autre octet, retour chariot et
NUL compris, fait partie de la chaîne.

Options :
  --algorithm NOM        l'algorithme de tri (ombrelis par défaut), ci-dessous
  --depth N              nombre de caractères de tête qui décident de l'ordre
                         (250 par défaut) ; 0 et les valeurs négatives sont
                         transmises telles quelles au tri
  --descending           ordre décroissant
  -z, --zero-terminated  les chaînes se terminent par NUL au lieu du saut de
                         ligne, en entrée et en sortie
  --help                 affiche cette aide et quitte

Algorithmes :
  ombrelis   tri par paquets : ordre des codes des caractères, stable
  quicksort  QuickSort récursif : ordre de collation de la locale (prise de
             LC_ALL, LC_COLLATE ou LANG)

Code de sortie : 0 en cas de succès, 1 si un fichier est illisible ou la
mémoire insuffisante, 2 si la ligne de commande est invalide.
)";

struct SortSettings {
  const SortAlgorithm* algorithm = FindAlgorithm("ombrelis");
  int32_t depth = 250;
  uint8_t direction = 1;
  char terminator = '\n';
  bool help = false;
};

const SortAlgorithm& WindowAlgorithm(std::string_view name) {
  const SortAlgorithm* algorithm = FindAlgorithm(name);
  if (!algorithm || (name != "ombrelis" && name != "quicksort")) {
    throw UsageError("algorithme inconnu " + Quoted(name) + " (ombrelis ou quicksort)");
  }
  return *algorithm;
}

}  // namespace

int RunSortCommand(std::span<char* const> arguments) {
  SortSettings settings;
  std::vector<std::string> files = ParseOptions(
      arguments,
      {
          {"algorithm", 0, true, [&](std::string_view v) { settings.algorithm = &WindowAlgorithm(v); }},
          {"depth", 0, true, [&](std::string_view v) { settings.depth = ParseInt32("depth", v); }},
          {"descending", 0, false, [&](std::string_view) { settings.direction = 0; }},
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
      [&] { algorithm.sort(input.list, settings.depth, settings.direction); }, Placement::AnyProcessor);
  WriteStrings(input.list, settings.terminator, STDOUT_FILENO);
  return 0;
}

}  // namespace ombrelis
