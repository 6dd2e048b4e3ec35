#include "cli/Cli.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/StandardOutput.h"
#include "data/LineOutput.h"
#include "strings/SysUtils.h"
#include "system/Exceptions.h"
#include "system/HugePageHeap.h"
#include "system/SystemErrors.h"

namespace ombrelis {

namespace {

constexpr std::string_view kProgram = "ombrelis-cli";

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
  int (*run)(std::span<char* const> arguments, const CliConfiguration& configuration);
  int failureStatus;  // when it fails for another reason than its command line or its output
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

int Dispatch(std::string_view name, std::span<char* const> arguments, const CliConfiguration& configuration) {
  if (name == "--help") {
    std::cout << kHelp;
    return 0;
  }
  if (name == "--version") return PrintVersion();
  if (const Command* command = FindCommand(name)) return command->run(arguments, configuration);
  throw UsageError("commande inconnue " + Quoted(name));
}

// A message from outside the project's own exceptions, on one line.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The system's failures (a thread or a lock the system refuses) in French where the error is one of
// its numbered errors.
std::string SystemFailureText(const std::system_error& error) {
  const std::error_category& category = error.code().category();
  if (category == std::generic_category() || category == std::system_category())
    return "erreur du système : " + SystemErrorText(error.code().value());
  return "erreur du système : " + OneLine(error.what());
}

// Runs the command with its output watched, reports any failure on one line of standard error, and
// returns the exit status.
int RunReporting(std::string_view name, std::span<char* const> arguments,
                 const CliConfiguration& configuration, const std::string& prefix, int failureStatus) {
  try {
    StandardOutput output;
    const int status = Dispatch(name, arguments, configuration);
    output.Finish();
    return status;
  } catch (const UsageError& error) {
    std::cerr << prefix << " : " << error.what() << " (voir « " << prefix << " --help »)\n";
    return error.Status();
  } catch (const OutputError& error) {
    std::cerr << prefix << " : " << error.Message() << '\n';
    return 2;
  } catch (const Exception& error) {
    std::cerr << prefix << " : " << error.Message() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << prefix << " : " << EOutOfMemory().Message() << '\n';
  } catch (const std::system_error& error) {
    std::cerr << prefix << " : " << SystemFailureText(error) << '\n';
  } catch (const std::exception& error) {
    std::cerr << prefix << " : erreur interne inattendue : " << OneLine(error.what()) << '\n';
  } catch (...) {
    std::cerr << prefix << " : erreur interne inattendue\n";
  }
  return failureStatus;
}

}  // namespace

bool GainsFromHugePageHeap(std::span<char* const> arguments) {
  return arguments.empty() || std::string_view(arguments[0]) != "sort" || HugePagesPayForFreshMemory();
}

int RunCli(std::span<char* const> arguments, const CliConfiguration& configuration) {
  GuardClosedStandardDescriptors();
  const std::string program(kProgram);
  if (arguments.empty()) {
    std::cerr << program << " : commande manquante (sort, bench, sweep ou generate ; voir « " << program
              << " --help »)\n";
    return 2;
  }
  const std::string_view name = arguments.front();
  // A command's mistakes point to the command's own help; anything else to the tool's.
  const Command* command = FindCommand(name);
  const std::string prefix = command ? program + " " + std::string(name) : program;
  return RunReporting(name, arguments.subspan(1), configuration, prefix,
                      command ? command->failureStatus : 1);
}

}  // namespace ombrelis
