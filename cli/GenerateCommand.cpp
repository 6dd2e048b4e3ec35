// ombrelis-cli generate: random lists of the window's kind or of the other data kinds as text, to sort
// or to measure other tools on.
#include <unistd.h>

#include <iostream>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SharedOptions.h"
#include "data/DataKinds.h"
#include "data/LineOutput.h"
#include "data/RandomStrings.h"
#include "measure/Trial.h"

namespace ombrelis {

namespace {

// HelpText places this before the options and the list of kinds, so what an option does is
// described in Options and not here.
constexpr const char* kHelpHead = R"(Usage : ombrelis-cli generate [OPTION]...
Écrit sur la sortie standard une liste de chaînes aléatoires, une par ligne :
par défaut celles du générateur de la fenêtre, une majuscule de A à Z, puis des
minuscules de a à z ; ou celles d'un autre type (--kind), les mêmes que bench
et sweep mesurent avec la même graine.
)";

struct GenerateSettings {
  std::optional<DataKind> kind;
  int32_t count = 200;
  int32_t length = 250;
  std::optional<int32_t> seed;
  char terminator = '\n';
  bool help = false;
  bool version = false;
};

std::vector<OptionSpec> Options(GenerateSettings& s) {
  return {
      KindOption("type des chaînes (letters par défaut), ci-dessous", s.kind),
      CountOption(s.count),
      IntegerOption("length", "L",
                    "longueur de chacune (250 par défaut ; 0 ou moins : chaînes vides), sauf pour words et "
                    "paths, dont les chaînes ont leur longueur propre",
                    s.length),
      SeedOption("graine du générateur : la même graine donne la même liste "
                 "(sans elle, la graine vient de l'horloge)",
                 s.seed),
      ZeroTerminatedOption("chaque chaîne est suivie de NUL au lieu du saut de ligne", s.terminator),
      HelpOption(s.help),
      VersionOption(s.version),
  };
}

}  // namespace

int RunGenerateCommand(std::span<char* const> arguments, const CliConfiguration&) {
  GenerateSettings s;
  const std::vector<OptionSpec> options = Options(s);
  const std::vector<std::string> operands = ParseOptions(arguments, options);
  if (s.help) {
    std::cout << HelpText(kHelpHead, options, {DataKindListHelp()});
    return 0;
  }
  if (s.version) return PrintVersion();
  RefuseOperands(operands);
  if (s.kind == DataKind::Bytes && s.terminator == '\n')
    throw UsageError("les chaînes de type bytes contiennent des sauts de ligne : ajoutez -z");
  if (!s.kind) {
    std::optional<uint64_t> seed;
    if (s.seed) seed = static_cast<uint64_t>(*s.seed);
    WriteStrings(*NewRandomStringList(s.count, s.length, seed), s.terminator, STDOUT_FILENO);
    return 0;
  }
  const auto seed = static_cast<uint64_t>(s.seed ? *s.seed : SeedFromClock());
  WriteStrings(*NewDataList(*s.kind, s.count, s.length, seed), s.terminator, STDOUT_FILENO);
  return 0;
}

}  // namespace ombrelis
