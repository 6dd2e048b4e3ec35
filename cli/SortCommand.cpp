// ombrelis-cli sort: the window's sorts as a filter over text files, with the everyday options of
// sort(1) and inputs of any size.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/MemorySize.h"
#include "data/FileReplacement.h"
#include "filesort/FileSort.h"
#include "filesort/ResourcePlan.h"
#include "sort/Algorithms.h"
#include "strings/AnsiCompare.h"
#include "strings/SysUtils.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli sort [OPTION]... [FICHIER]...
Trie les lignes des FICHIERs, mises bout à bout, vers la sortie standard.
Sans FICHIER, ou quand FICHIER est -, l'entrée standard est lue. Une ligne finit
au saut de ligne, qui est retiré puis remis à la sortie ; une dernière ligne
sans saut de ligne compte ; tout autre octet, retour chariot et NUL compris,
fait partie de la ligne. Par défaut, la ligne entière décide, dans l'ordre des
octets, et les lignes égales gardent leur ordre : comme « LC_ALL=C sort -s ».

Options :
  --algorithm NOM        l'algorithme de tri, ci-dessous (ombrelis-parallel par
                         défaut)
  --depth N              seuls les N premiers caractères décident de l'ordre
                         (par défaut, la ligne entière)
  -r, --reverse          ordre décroissant (aussi --descending)
  -u, --unique           de chaque suite de lignes de même clé, la première
  -s, --stable           les lignes de même clé gardent leur ordre d'entrée (le
                         tri par octets le fait toujours, quicksort seulement
                         avec -s ou -u)
  -c, --check[=diagnose-first]
                         vérifie que l'entrée est triée, sans la trier : code 1
                         et message à la première ligne en désordre
  -C, --check=quiet      de même, sans message (aussi --check=silent)
  -m, --merge            fusionne des FICHIERs déjà triés
  -o, --output=FICHIER   écrit dans FICHIER au lieu de la sortie standard ;
                         FICHIER peut être une des entrées : il n'est ouvert
                         qu'une fois toutes les entrées lues, et reste le même
                         fichier (liens, droits, propriétaire)
  -S, --buffer-size=TAILLE
                         la mémoire du tri : un nombre suivi de b (octets), K
                         (par défaut), M, G, T, P, E, ou % de la mémoire ;
                         au-delà, le tri passe par des fichiers temporaires
                         (par défaut, l'essentiel de la mémoire disponible)
  -T, --temporary-directory=DOSSIER
                         le dossier des fichiers temporaires (par défaut TMPDIR,
                         puis /tmp) ; plusieurs -T servent à tour de rôle
      --compress-program=PROG
                         compresse les fichiers temporaires par PROG, qui les
                         relit avec l'option -d (lancé sans shell)
      --batch-size=N     fusionne au plus N fichiers à la fois
      --parallel=N       nombre de fils d'exécution du tri (par défaut, tous les
                         processeurs disponibles)
  -z, --zero-terminated  les lignes finissent par NUL au lieu du saut de ligne,
                         en entrée et en sortie
  --help                 affiche cette aide et quitte
  --version              affiche la version et quitte

Les clés, les champs et les tris particuliers de sort(1) (-k -t -n -g -h -M -V
-R -f -b -d -i) ne sont pas proposés.

Algorithmes :
  ombrelis-parallel
             tri par paquets sur tous les processeurs (voir --parallel) :
             ordre des octets, stable
  ombrelis   le même ordre, sur un seul processeur : le tri de la fenêtre
  quicksort  QuickSort récursif : ordre de collation de la locale (prise de
             LC_ALL, LC_COLLATE ou LANG), le texte lu dans le codage de la
             locale

Code de sortie : 0 en cas de succès, 1 si -c ou -C trouve un désordre, 2 pour
toute erreur (ligne de commande, fichier illisible, écriture impossible, mémoire
insuffisante).
)";

enum class Check { None, Diagnose, Quiet };

struct SortSettings {
  const SortAlgorithm* algorithm = nullptr;
  int32_t depth = kWholeLine;
  Direction direction = Direction::Ascending;
  bool stable = false;
  char terminator = '\n';
  bool unique = false;
  bool merge = false;
  Check check = Check::None;
  std::optional<std::string> output;
  std::optional<uint64_t> memoryBudget;
  std::vector<std::string> temporaryDirectories;
  std::string compressProgram;
  unsigned threads = AvailableCores();
  unsigned filesPerMerge = 0;
  bool help = false;
  bool version = false;
};

// The window's two routines, the only ones this command offers.
const SortAlgorithm& WindowAlgorithm(const AlgorithmTable& table, std::string_view name) {
  const SortAlgorithm* algorithm = table.Find(name);
  if (!algorithm || (name != "ombrelis-parallel" && name != "ombrelis" && name != "quicksort")) {
    throw UsageError("algorithme inconnu " + Quoted(name) + " (ombrelis-parallel, ombrelis ou quicksort)");
  }
  return *algorithm;
}

// The output named again, as sort(1) allows when it is the same name; two names are refused.
std::string OnlyOutput(const std::optional<std::string>& named, std::string_view name) {
  if (named && *named != name)
    throw UsageError("plusieurs fichiers de sortie : " + Quoted(*named) + " et " + Quoted(name));
  return std::string(name);
}

// A value or any beginning of one, as GNU sort takes them.
Check CheckKind(std::string_view value) {
  if (value.empty()) return Check::Diagnose;
  const auto begins = [value](std::string_view name) { return name.starts_with(value); };
  if (begins("diagnose-first")) return Check::Diagnose;
  if (begins("quiet") || begins("silent")) return Check::Quiet;
  throw UsageError("valeur invalide pour « --check » : " + Quoted(value) +
                   " (diagnose-first, quiet ou silent)");
}

unsigned CountOfAtLeast(int32_t least, std::string_view option, std::string_view value) {
  const int32_t count = ParseInt32(option, value);
  if (count < least)
    throw UsageError("« --" + std::string(option) + " » attend au moins " + std::to_string(least));
  return static_cast<unsigned>(count);
}

// The options of sort(1) that order by something else than the line's bytes or collation.
struct MissingOption {
  std::string_view name;
  char letter;
  std::string_view what;
};

constexpr MissingOption kMissingOptions[] = {
    {"key", 'k', "pas de clés ; la ligne entière décide, ou ses N premiers caractères (--depth N)"},
    {"field-separator", 't', "pas de champs ; la ligne entière décide"},
    {"numeric-sort", 'n', "pas de tri numérique"},
    {"general-numeric-sort", 'g', "pas de tri numérique général"},
    {"human-numeric-sort", 'h', "pas de tri des tailles lisibles (2K, 1G)"},
    {"month-sort", 'M', "pas de tri par mois"},
    {"version-sort", 'V', "pas de tri par numéros de version"},
    {"random-sort", 'R', "pas de tri aléatoire"},
    {"ignore-case", 'f', "la casse compte toujours"},
    {"ignore-leading-blanks", 'b', "les blancs de tête comptent toujours"},
    {"dictionary-order", 'd', "pas d'ordre du dictionnaire"},
    {"ignore-nonprinting", 'i', "les caractères non imprimables comptent toujours"},
    {"sort", 0, "pas d'autre tri que celui de --algorithm"},
    {"random-source", 0, "pas de tri aléatoire"},
    {"files0-from", 0, "les fichiers se donnent sur la ligne de commande"},
    {"debug", 0, "pas d'annotation des clés"},
};

void AddMissingOptions(std::vector<OptionSpec>& specs) {
  for (const MissingOption& missing : kMissingOptions) {
    const bool takesValue = missing.letter == 'k' || missing.letter == 't' || missing.letter == 0;
    const std::string shown =
        missing.letter ? std::string("-") + missing.letter : "--" + std::string(missing.name);
    specs.push_back({missing.name, missing.letter, takesValue && missing.name != "debug" ? "VALEUR" : "", "",
                     [missing, shown](std::string_view) {
                       throw UsageError("option « " + shown +
                                        " » non proposée : " + std::string(missing.what));
                     }});
  }
}

// The help above lists these options in the layout of sort(1)'s own help, which names some of them
// twice or by a value; so their entries here carry no help of their own.
std::vector<std::string> ParseSortOptions(std::span<char* const> arguments, const AlgorithmTable& table,
                                          SortSettings& settings) {
  std::vector<OptionSpec> specs = {
      {"algorithm", 0, "NOM", "",
       [&](std::string_view v) { settings.algorithm = &WindowAlgorithm(table, v); }},
      {"depth", 0, "N", "", [&](std::string_view v) { settings.depth = ParseInt32("depth", v); }},
      {"descending", 0, "", "", [&](std::string_view) { settings.direction = Direction::Descending; }},
      {"reverse", 'r', "", "", [&](std::string_view) { settings.direction = Direction::Descending; }},
      {"unique", 'u', "", "", [&](std::string_view) { settings.unique = true; }},
      {"stable", 's', "", "", [&](std::string_view) { settings.stable = true; }},
      {"check", 'c', "diagnose-first", "", [&](std::string_view v) { settings.check = CheckKind(v); }, true},
      {"", 'C', "", "", [&](std::string_view) { settings.check = Check::Quiet; }},
      {"merge", 'm', "", "", [&](std::string_view) { settings.merge = true; }},
      {"output", 'o', "FICHIER", "", [&](std::string_view v) { settings.output = OnlyOutput(settings.output, v); }},
      {"buffer-size", 'S', "TAILLE", "",
       [&](std::string_view v) {
         const MemorySize size = ParseMemorySize(v);
         if (size.reading == MemorySize::Reading::TooLarge)
           throw UsageError("taille trop grande pour « --buffer-size » : " + Quoted(v));
         if (size.reading == MemorySize::Reading::Invalid)
           throw UsageError("taille invalide pour « --buffer-size » : " + Quoted(v));
         settings.memoryBudget = size.bytes;
       }},
      {"temporary-directory", 'T', "DOSSIER", "",
       [&](std::string_view v) { settings.temporaryDirectories.emplace_back(v); }},
      {"compress-program", 0, "PROG", "",
       [&](std::string_view v) { settings.compressProgram = std::string(v); }},
      {"batch-size", 0, "N", "",
       [&](std::string_view v) { settings.filesPerMerge = CountOfAtLeast(2, "batch-size", v); }},
      {"parallel", 0, "N", "",
       [&](std::string_view v) { settings.threads = CountOfAtLeast(1, "parallel", v); }},
      {"zero-terminated", 'z', "", "", [&](std::string_view) { settings.terminator = '\0'; }},
      HelpOption(settings.help),
      VersionOption(settings.version),
  };
  AddMissingOptions(specs);
  std::vector<std::string> files = ParseOptions(arguments, specs);
  if (files.empty()) files.emplace_back("-");
  if (settings.check != Check::None && files.size() > 1)
    throw UsageError("« --check » ne vérifie qu'un fichier : " + Quoted(files[1]) + " en trop");
  if (settings.check != Check::None && settings.output)
    throw UsageError("« --check » et « --output » ne vont pas ensemble");
  return files;
}

LineSortSettings LineSettings(const SortSettings& settings, uint64_t stackMargin) {
  LineSortSettings line;
  line.key = KeyOf(*settings.algorithm, settings.depth, settings.direction);
  line.algorithm = settings.algorithm;
  line.stable = settings.stable;
  line.unique = settings.unique;
  line.terminator = settings.terminator;
  line.memoryBudget = settings.memoryBudget ? *settings.memoryBudget : DefaultMemoryBudget();
  line.temporaryDirectories = settings.temporaryDirectories;
  line.compressProgram = settings.compressProgram;
  line.mostFilesPerMerge = settings.filesPerMerge;
  // The command sorts once and ends: the system takes the lines back faster than their release would.
  line.releaseAtExit = true;
  // More threads than the processors the process may use would only wait for them, as GNU sort's
  // bound on its own threads has it. Besides them, the command holds only its main thread.
  // Under an address-space limit, fewer threads rather than none.
  line.threads = FittingThreads(std::min(settings.threads, AvailableCores()));
  line.stackMargin = stackMargin;
  return line;
}

int CheckOrder(const std::string& file, const LineSortSettings& line, Check check) {
  FileSource source(file);
  const std::optional<Disorder> disorder = FindDisorder(source, line);
  if (!disorder) return 0;
  if (check == Check::Diagnose) {
    // The message ends as the lines do, so that a reader of NUL-terminated lines can take it whole.
    std::cerr << "ombrelis-cli sort : " << file << ':' << disorder->line << " : désordre : " << disorder->text
              << line.terminator;
  }
  return 1;
}

}  // namespace

int RunSortCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  const AlgorithmTable& table = configuration.algorithms;
  SortSettings settings;
  settings.algorithm = table.Find("ombrelis-parallel");
  const std::vector<std::string> files = ParseSortOptions(arguments, table, settings);
  if (settings.help) {
    std::cout << kHelp;
    return 0;
  }
  if (settings.version) return PrintVersion();
  // Unlike the window's generated strings, the lines are the user's text, in the locale's encoding.
  SetTextEncoding(TextEncoding::Locale);
  const LineSortSettings line = LineSettings(settings, configuration.stackMargin);
  if (settings.check != Check::None) return CheckOrder(files.front(), line, settings.check);
  // A file-size limit then fails the write that passes it, which is reported, instead of ending the
  // process with the temporary files left behind.
  signal(SIGXFSZ, SIG_IGN);
  std::vector<std::unique_ptr<FileSource>> sources;
  std::vector<LineSource*> inputs;
  for (const std::string& file : files) {
    sources.push_back(std::make_unique<FileSource>(file));
    inputs.push_back(sources.back().get());
  }
  // The target is only checked here; it is opened once every input is read (see FileReplacement).
  std::optional<FileReplacement> replacement;
  if (settings.output) replacement.emplace(*settings.output);
  std::unique_ptr<ByteSink> sink;
  if (replacement)
    sink = std::make_unique<ReplacementSink>(*replacement);
  else
    sink = std::make_unique<DescriptorSink>(STDOUT_FILENO, "la sortie standard");
  if (settings.merge)
    MergeLines(inputs, *sink, line);
  else
    SortLines(inputs, *sink, line);
  if (replacement) replacement->Commit();
  return 0;
}

}  // namespace ombrelis
