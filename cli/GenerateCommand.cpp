// ombrelis-cli generate: the window's random lists as text, to sort or to measure other tools on.
#include <unistd.h>

#include <iostream>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "data/LineOutput.h"
#include "data/RandomStrings.h"
#include "platform/SysUtils.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli generate [OPTION]...
Écrit sur la sortie standard une liste de chaînes aléatoires du générateur de la
fenêtre, une par ligne : une majuscule de A à Z, puis des minuscules de a à z.

Options :
  --count N              nombre de chaînes (200 par défaut)
  --length L             longueur de chacune (250 par défaut ; 0 ou moins :
                         chaînes vides)
  --seed S               graine du générateur : la même graine donne la même
                         liste (sans elle, la graine vient de l'horloge)
  -z, --zero-terminated  chaque chaîne est suivie de NUL au lieu du saut de
                         ligne
  --help                 affiche cette aide et quitte
)";

}  // namespace

int RunGenerateCommand(std::span<char* const> arguments) {
  int32_t count = 200;
  int32_t length = 250;
  std::optional<uint64_t> seed;
  char terminator = '\n';
  bool help = false;
  const std::vector<std::string> operands = ParseOptions(
      arguments,
      {
          {"count", 0, true, [&](std::string_view v) { count = ParseInt32("count", v); }},
          {"length", 0, true, [&](std::string_view v) { length = ParseInt32("length", v); }},
          {"seed", 0, true, [&](std::string_view v) { seed = static_cast<uint64_t>(ParseInt32("seed", v)); }},
          {"zero-terminated", 'z', false, [&](std::string_view) { terminator = '\0'; }},
          {"help", 0, false, [&](std::string_view) { help = true; }},
      });
  if (help) {
    std::cout << kHelp;
    return 0;
  }
  if (!operands.empty()) throw UsageError("argument inattendu " + Quoted(operands.front()));
  if (count < 0) throw UsageError("le nombre de chaînes ne peut pas être négatif");
  WriteStrings(*NewRandomStringList(count, length, seed), terminator, STDOUT_FILENO);
  return 0;
}

}  // namespace ombrelis
