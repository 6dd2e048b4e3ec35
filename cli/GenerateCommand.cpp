// ombrelis-cli generate: the window's random lists as text, to sort or to measure other tools on.
#include <unistd.h>

#include <iostream>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SharedOptions.h"
#include "data/LineOutput.h"
#include "data/RandomStrings.h"

namespace ombrelis {

namespace {

constexpr const char* kHelpHead = R"(Usage : ombrelis-cli generate [OPTION]...
Écrit sur la sortie standard une liste de chaînes aléatoires du générateur de la
fenêtre, une par ligne : une majuscule de A à Z, puis des minuscules de a à z.
)";

struct GenerateSettings {
  int32_t count = 200;
  int32_t length = 250;
  std::optional<int32_t> seed;
  char terminator = '\n';
  bool help = false;
};

std::vector<OptionSpec> Options(GenerateSettings& s) {
  return {
      CountOption(s.count),
      IntegerOption("length", "L", "longueur de chacune (250 par défaut ; 0 ou moins : chaînes vides)",
                    s.length),
      SeedOption("graine du générateur : la même graine donne la même liste "
                 "(sans elle, la graine vient de l'horloge)",
                 s.seed),
      ZeroTerminatedOption("chaque chaîne est suivie de NUL au lieu du saut de ligne", s.terminator),
      HelpOption(s.help),
  };
}

}  // namespace

int RunGenerateCommand(std::span<char* const> arguments, const CliConfiguration&) {
  GenerateSettings s;
  const std::vector<OptionSpec> options = Options(s);
  const std::vector<std::string> operands = ParseOptions(arguments, options);
  if (s.help) {
    std::cout << HelpText(kHelpHead, options, {});
    return 0;
  }
  RefuseOperands(operands);
  std::optional<uint64_t> seed;
  if (s.seed) seed = static_cast<uint64_t>(*s.seed);
  WriteStrings(*NewRandomStringList(s.count, s.length, seed), s.terminator, STDOUT_FILENO);
  return 0;
}

}  // namespace ombrelis
