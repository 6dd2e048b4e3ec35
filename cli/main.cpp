// ombrelis-cli: the window's sorts and random lists from the command line, for scripts and for
// repeatable measurements.
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "platform/Exceptions.h"
#include "platform/HugePageHeap.h"
#include "platform/SysUtils.h"
#include "platform/Version.h"

using namespace ombrelis;

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli COMMANDE [OPTION]...
Trie des listes de chaînes avec les routines de la fenêtre d'Ombrelis et mesure
ces tris.

Commandes :
  sort      trie les chaînes de fichiers (ou de l'entrée standard) vers la
            sortie standard
  bench     chronomètre des tris répétés sur des listes aléatoires, avec leurs
            statistiques
  sweep     mesure le temps par chaîne pour des listes de plus en plus grandes
            (CSV, courbe)
  generate  écrit une liste aléatoire du générateur de la fenêtre sur la sortie
            standard

Options :
  --help     affiche cette aide et quitte
  --version  affiche la version et quitte

« ombrelis-cli COMMANDE --help » décrit les options d'une commande.
)";

struct Command {
  std::string_view name;
  int (*run)(std::span<char* const> arguments);
  int failureStatus;  // when it fails for another reason than its command line
};

// sort answers as sort(1) does: 1 is kept for the disorder that its check finds.
constexpr Command kCommands[] = {
    {"sort", RunSortCommand, 2},
    {"bench", RunBenchCommand, 1},
    {"sweep", RunSweepCommand, 1},
    {"generate", RunGenerateCommand, 1},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

int Dispatch(std::string_view name, std::span<char* const> arguments) {
  if (name == "--help") {
    std::cout << kHelp;
    return 0;
  }
  if (name == "--version") {
    std::cout << "ombrelis-cli " << kVersion << '\n';
    return 0;
  }
  if (const Command* command = FindCommand(name)) return command->run(arguments);
  throw UsageError("commande inconnue " + Quoted(name));
}

}  // namespace

int main(int argc, char** argv) {
  RestartWithHugePageHeap(argv);
  const std::string program = "ombrelis-cli";
  if (argc < 2) {
    std::cerr << program << " : commande manquante (sort, bench, sweep ou generate ; voir « " << program
              << " --help »)\n";
    return 2;
  }
  const std::string_view name = argv[1];
  // A command's mistakes point to the command's own help; anything else to the tool's.
  const Command* command = FindCommand(name);
  const std::string prefix = command ? program + " " + std::string(name) : program;
  const int failureStatus = command ? command->failureStatus : 1;
  try {
    return Dispatch(name, {argv + 2, static_cast<size_t>(argc - 2)});
  } catch (const UsageError& error) {
    std::cerr << prefix << " : " << error.what() << " (voir « " << prefix << " --help »)\n";
    return 2;
  } catch (const Exception& error) {
    std::cerr << prefix << " : " << error.Message() << '\n';
    return failureStatus;
  } catch (const std::bad_alloc&) {
    std::cerr << prefix << " : " << EOutOfMemory().Message() << '\n';
    return failureStatus;
  }
}
