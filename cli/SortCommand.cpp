// ombrelis-cli sort: sort(1) over text files of any size, its keys, orderings and the locale's order
// included, and the window's sorts as algorithms of their own.
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/MemorySize.h"
#include "cli/Progress.h"
#include "data/FileReplacement.h"
#include "filesort/FileSort.h"
#include "filesort/LineStreams.h"
#include "filesort/ResourcePlan.h"
#include "keys/KeyDebug.h"
#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"
#include "sort/Algorithms.h"
#include "strings/AnsiCompare.h"
#include "strings/SysUtils.h"
#include "system/MemoryGuard.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr const char* kHelp = R"(Usage : ombrelis-cli sort [OPTION]... [FICHIER]...
Trie les lignes des FICHIERs, mises bout à bout, vers la sortie standard.
Sans FICHIER, ou quand FICHIER est -, l'entrée standard est lue. Une ligne finit
au saut de ligne, qui est retiré puis remis à la sortie ; une dernière ligne
sans saut de ligne compte ; tout autre octet, retour chariot et NUL compris,
fait partie de la ligne.

L'ordre suit la locale, comme celui de sort(1) : la collation de la
bibliothèque C pour la locale de LC_ALL, sinon de LC_COLLATE, sinon de LANG ;
dans les locales C et POSIX (et C.UTF-8), l'ordre des octets. « LC_ALL=C »
donne donc l'ordre des octets. Sans clé, la ligne entière décide ; les lignes
que les clés laissent à égalité se départagent par la ligne entière, sauf
avec -s ou -u.

Options d'ordre (celles de sort(1), globales ou propres à une clé) :
  -b, --ignore-leading-blanks  ignore les blancs de tête
  -d, --dictionary-order  ne compte que les blancs, lettres et chiffres
  -f, --ignore-case      compare les minuscules comme des majuscules
  -g, --general-numeric-sort  valeur numérique générale (exposants, inf, nan)
  -h, --human-numeric-sort  tailles lisibles (2K, 1G)
  -i, --ignore-nonprinting  ne compte que les caractères imprimables
  -M, --month-sort       (inconnu) < « JAN » < ... < « DEC », selon la locale
  -n, --numeric-sort     valeur numérique (signe, décimales de la locale)
  -R, --random-sort      ordre aléatoire, les clés égales restant ensemble
      --random-source=FICHIER  les octets aléatoires, pris dans FICHIER
  -r, --reverse          ordre décroissant (aussi --descending)
      --sort=MOT         l'ordre que nomme MOT, ci-dessous
  -V, --version-sort     numéros de version dans le texte

Autres options :
  -k, --key=CLÉ          trie sur une clé (plusieurs -k : dans l'ordre donné)
  -t, --field-separator=SÉP
                         les champs sont séparés par SÉP (un octet, « \0 »
                         pour NUL) au lieu du passage d'un blanc à un non-blanc
  -u, --unique           de chaque suite de lignes de même clé, la première
  -s, --stable           les lignes de même clé gardent leur ordre d'entrée
  -c, --check[=diagnose-first]
                         vérifie que l'entrée est triée, sans la trier : code 1
                         et message à la première ligne en désordre
  -C, --check=quiet      de même, sans message (aussi --check=silent)
  -m, --merge            fusionne des FICHIERs déjà triés
      --files0-from=F    lit les FICHIERs nommés dans F, chaque nom fini par NUL
                         (F = - : l'entrée standard), au lieu de la ligne de
                         commande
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
      --debug            dit sur l'erreur standard quelles règles de tri
                         s'appliquent et ce que les options laissent sans
                         effet, et souligne sous chaque ligne écrite (finie par
                         un saut de ligne, ses tabulations montrées « > ») la
                         part de chaque clé, puis la ligne entière quand elle
                         départage ; ne va pas avec -o, -c, -C, --algorithm ni
                         --depth
  --algorithm NOM        trie la ligne entière avec un algorithme de la fenêtre,
                         ci-dessous, dans son propre ordre, au lieu de l'ordre
                         de la locale ; ne va pas avec les clés ni les options
                         d'ordre (seuls -r, -s et -u s'y appliquent)
  --depth N              seuls les N premiers caractères décident de l'ordre de
                         cet algorithme (ombrelis-parallel sans --algorithm) ;
                         dans une locale UTF-8, un caractère UTF-8 entier (un
                         octet hors de tout caractère compte pour un), jamais
                         une partie ; ailleurs, un octet ; ne va pas non plus
                         avec les clés
  --help                 affiche cette aide et quitte
  --version              affiche la version et quitte

CLÉ s'écrit F[.C][OPTS][,F[.C][OPTS]] : le début et la fin de la clé, F un
numéro de champ et C un caractère du champ, comptés à partir de 1 ; sans fin,
la clé va jusqu'au bout de la ligne. Sans -t ni -b, un champ commence aux
blancs qui le précèdent. OPTS : des lettres parmi bdfgiMhnRrV, qui remplacent
pour cette clé les options d'ordre globales. L'ancienne forme « +POS1 [-POS2] »
est lue comme sort(1) la lit.

Ordres (--sort) :
  general-numeric  comme -g
  human-numeric    comme -h
  month            comme -M
  numeric          comme -n
  random           comme -R
  version          comme -V

Algorithmes :
  ombrelis-parallel
             tri par paquets sur tous les processeurs (voir --parallel) :
             ordre des octets, stable
  ombrelis   le même ordre, sur un seul processeur : le tri de la fenêtre
  quicksort  QuickSort récursif : ordre de collation ICU de la locale (prise
             de LC_ALL, LC_COLLATE ou LANG), le texte lu dans le codage de la
             locale

Code de sortie : 0 en cas de succès, 1 si -c ou -C trouve un désordre, 2 pour
toute erreur (ligne de commande, fichier illisible, écriture impossible, mémoire
insuffisante).
)";

// None means that the command sorts or merges. The other two make it read a single input and
// answer by the exit status, and only Diagnose prints a message.
enum class Check { None, Diagnose, Quiet };

struct SortSettings {
  const SortAlgorithm* algorithm = nullptr;
  bool algorithmNamed = false;
  int32_t depth = kWholeLine;
  bool depthNamed = false;
  // sort(1)'s keys and orderings, read in the order given; keyOptions tells whether any was given
  // besides -r, -s and -u, which the window's orderings take too.
  KeyOptionsReader keys;
  bool keyOptions = false;
  Direction direction = Direction::Ascending;
  bool stable = false;
  char terminator = '\n';
  bool unique = false;
  bool merge = false;
  Check check = Check::None;
  std::optional<std::string> output;
  std::optional<std::string> files0From;  // the file that names the inputs, each name ending with NUL
  std::optional<uint64_t> memoryBudget;
  std::vector<std::string> temporaryDirectories;
  std::string compressProgram;
  unsigned threads = AvailableCores();
  unsigned filesPerMerge = 0;
  bool debug = false;
  bool help = false;
  bool version = false;
};

// The window's two routines, the only ones this command offers.
const SortAlgorithm& WindowAlgorithm(const AlgorithmTable& table, std::string_view name) {
  const SortAlgorithm* algorithm = table.Find(name);
  // The names are tested as well as the lookup because the table may hold sorts meant for other
  // commands; finding an entry is not enough to accept it.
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

// A check with and without its message cannot both be asked, as sort(1) says; the same one twice can.
void SetCheck(Check& check, Check kind) {
  if (check != Check::None && check != kind) throw UsageError("les options « -cC » ne vont pas ensemble");
  check = kind;
}

// least must not be negative: once count has reached it, the conversion to unsigned keeps the
// value. With a least of 2, "1" is refused and "2" is returned.
unsigned CountOfAtLeast(int32_t least, std::string_view option, std::string_view value) {
  const int32_t count = ParseInt32(option, value);
  if (count < least)
    throw UsageError("« --" + std::string(option) + " » attend au moins " + std::to_string(least));
  return static_cast<unsigned>(count);
}

// sort(1)'s key and ordering options, which the keys library reads, by their letter where they
// have one, so that its messages name them as the user most likely did.
struct KeyOptionName {
  std::string_view name;
  std::string_view letter;
  bool takesValue;
};

constexpr KeyOptionName kKeyOptions[] = {
    {"key", "k", true},
    {"field-separator", "t", true},
    {"numeric-sort", "n", false},
    {"general-numeric-sort", "g", false},
    {"human-numeric-sort", "h", false},
    {"month-sort", "M", false},
    {"version-sort", "V", false},
    {"random-sort", "R", false},
    {"ignore-case", "f", false},
    {"ignore-leading-blanks", "b", false},
    {"dictionary-order", "d", false},
    {"ignore-nonprinting", "i", false},
    {"sort", "", true},
    {"random-source", "", true},
};

void AddKeyOptions(std::vector<OptionSpec>& specs, SortSettings& settings) {
  for (const KeyOptionName& option : kKeyOptions) {
    const char letter = option.letter.empty() ? 0 : option.letter.front();
    specs.push_back({option.name, letter, option.takesValue ? "VALEUR" : "", "",
                     [&settings, option](std::string_view value) {
                       settings.keyOptions = true;
                       settings.keys.Option(option.letter.empty() ? option.name : option.letter, value);
                     }});
  }
}

// -r, -s and -u order the window's sorts and sort(1)'s keys alike; keysName is the option's name
// for the keys.
OptionSpec SharedFlag(std::string_view name, char letter, std::string_view keysName, SortSettings& settings,
                      std::function<void()> set) {
  return {name, letter, "", "", [&settings, keysName, set](std::string_view) {
            set();
            settings.keys.Option(keysName, {});
          }};
}

// --debug annotates the lines it writes to the standard output, and describes sort(1)'s order alone.
void RefuseBesideDebug(const SortSettings& settings) {
  const auto refuse = [](std::string_view option) {
    throw UsageError(DebugText(DebugMessage::kIncompatible, {Quoted(std::string(option) + " --debug")}));
  };
  if (settings.output) refuse("-o");
  if (settings.check == Check::Diagnose) refuse("-c");
  if (settings.check == Check::Quiet) refuse("-C");
  if (settings.algorithmNamed) refuse("--algorithm");
  if (settings.depthNamed) refuse("--depth");
}

// The inputs that a file names, each name ending with NUL (the last one may end with the file).
std::vector<std::string> NamedFiles(const std::string& list) {
  FileSource source(list);
  LineReader reader(source, '\0', kMostStreamBufferBytes);
  std::vector<std::string> names;
  for (std::string_view name; reader.Next(name);) {
    if (name.empty())
      throw UsageError("nom de fichier vide dans " + Quoted(list) + " (nom " +
                       std::to_string(names.size() + 1) + ")");
    if (name == "-" && list == "-")
      throw UsageError("« - » ne peut pas nommer un fichier quand les noms sont lus sur l'entrée standard");
    names.emplace_back(name);
  }
  if (names.empty()) throw UsageError("aucun fichier nommé dans " + Quoted(list));
  return names;
}

// The help above lists these options in the layout of sort(1)'s own help, which names some of them
// twice or by a value; so their entries here carry no help of their own.
std::vector<std::string> ParseSortOptions(std::span<char* const> arguments, const AlgorithmTable& table,
                                          SortSettings& settings) {
  std::vector<OptionSpec> specs = {
      {"algorithm", 0, "NOM", "",
       [&](std::string_view v) {
         settings.algorithm = &WindowAlgorithm(table, v);
         settings.algorithmNamed = true;
       }},
      {"depth", 0, "N", "",
       [&](std::string_view v) {
         settings.depth = ParseInt32("depth", v);
         settings.depthNamed = true;
       }},
      SharedFlag("descending", 0, "reverse", settings, [&] { settings.direction = Direction::Descending; }),
      SharedFlag("reverse", 'r', "reverse", settings, [&] { settings.direction = Direction::Descending; }),
      SharedFlag("unique", 'u', "unique", settings, [&] { settings.unique = true; }),
      SharedFlag("stable", 's', "stable", settings, [&] { settings.stable = true; }),
      {"check", 'c', "diagnose-first", "",
       [&](std::string_view v) { SetCheck(settings.check, CheckKind(v)); }, true},
      {"", 'C', "", "", [&](std::string_view) { SetCheck(settings.check, Check::Quiet); }},
      {"merge", 'm', "", "", [&](std::string_view) { settings.merge = true; }},
      {"output", 'o', "FICHIER", "",
       [&](std::string_view v) { settings.output = OnlyOutput(settings.output, v); }},
      {"files0-from", 0, "FICHIER", "", [&](std::string_view v) { settings.files0From = std::string(v); }},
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
      {"debug", 0, "", "", [&](std::string_view) { settings.debug = true; }},
      HelpOption(settings.help),
      VersionOption(settings.version),
  };
  AddKeyOptions(specs, settings);
  // "+POS1 [-POS2]", the old form of a key, stands among the operands.
  std::vector<std::string> files =
      ParseOptions(arguments, specs, [&](std::string_view operand, std::optional<std::string_view> next) {
        const int taken = settings.keys.Operand(operand, next);
        settings.keyOptions = settings.keyOptions || taken > 0;
        return taken;
      });
  if (settings.files0From) {
    if (!files.empty())
      throw UsageError("« --files0-from » ne va pas avec des fichiers sur la ligne de commande : " +
                       Quoted(files.front()) + " en trop");
    files = NamedFiles(*settings.files0From);
  }
  if (files.empty()) files.emplace_back("-");
  if (settings.check != Check::None && files.size() > 1)
    throw UsageError("« --check » ne vérifie qu'un fichier : " + Quoted(files[1]) + " en trop");
  if (settings.check != Check::None && settings.output)
    throw UsageError("« --check » et « --output » ne vont pas ensemble");
  if (settings.debug) RefuseBesideDebug(settings);
  return files;
}

// The C library's C.UTF-8 collates by code points, which is the bytes' order: its lines take the
// byte sort as the C locale's do.
bool CollatesBeyondBytes(const LocaleRules& rules) {
  const std::string_view name = std::setlocale(LC_COLLATE, nullptr);
  return rules.CollatesText() && !name.starts_with("C.");
}

// sort(1)'s order, when it decides: whenever a key or ordering option is given, and by default in a
// locale that collates, unless the window's algorithm or depth is named. Otherwise nothing: the
// algorithm's own ordering decides, to the depth.
std::shared_ptr<const LineOrder> KeyedOrder(const SortSettings& settings) {
  const bool windowOrder = settings.algorithmNamed || settings.depthNamed;
  if (settings.keyOptions && windowOrder)
    throw UsageError("« --algorithm » et « --depth » ne vont pas avec les clés et les tris de sort(1)");
  LocaleRules rules = LocaleRules::Current();
  if (!settings.keyOptions && (windowOrder || !CollatesBeyondBytes(rules))) return nullptr;
  return std::make_shared<const LineOrder>(settings.keys.Finish(), std::move(rules));
}

LineSortSettings LineSettings(const SortSettings& settings, uint64_t stackMargin) {
  LineSortSettings line;
  line.key = KeyOf(*settings.algorithm, settings.depth, settings.direction);
  line.keyed = KeyedOrder(settings);
  line.algorithm = settings.algorithm;
  line.depthInCharacters = settings.depthNamed && settings.depth != kWholeLine && LocaleReadsUtf8();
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

// The progress line of a sort, each phase's time left foretold from its own pace: the merge goes at
// another than the runs' sort. Where the output is the terminal too, the merge's line would cut
// through the lines it writes there: the runs' line is then only erased as the merge begins.
class SortProgress {
 public:
  explicit SortProgress(bool outputOnTerminal) : outputOnTerminal_(outputOnTerminal) {}

  void Show(const std::string& phase, double done) {
    if (phase != phase_) {
      phase_ = phase;
      progress_.emplace();
    }
    if (phase != kMergePhase || !outputOnTerminal_) progress_->Show(phase, done);
  }

  void Clear() {
    if (progress_) progress_->Clear();
  }

 private:
  const bool outputOnTerminal_;
  std::string phase_;
  std::optional<Progress> progress_;
};

// The sorted bytes as --debug shows them: each line, then the marks of its keys.
class AnnotatingSink : public ByteSink {
 public:
  AnnotatingSink(ByteSink& output, KeyList keys, char terminator)
      : output_(output), keys_(std::move(keys)), rules_(LocaleRules::Current()), terminator_(terminator) {}

  void Write(const char* data, size_t size) override {
    pending_.append(data, size);
    size_t from = 0;
    for (size_t end = pending_.find(terminator_); end != std::string::npos; end = pending_.find(terminator_, from)) {
      AppendAnnotatedLine(std::string_view(pending_).substr(from, end - from), keys_, rules_, annotated_);
      from = end + 1;
    }
    pending_.erase(0, from);
    output_.Write(annotated_.data(), annotated_.size());
    annotated_.clear();
  }
  std::string Description() const override { return output_.Description(); }
  std::optional<FileIdentity> Identity() const override { return output_.Identity(); }

 private:
  ByteSink& output_;
  const KeyList keys_;
  const LocaleRules rules_;
  const char terminator_;
  std::string pending_;    // the start of a line whose end is still to come
  std::string annotated_;  // what one write passes on
};

void PrintDebugWarnings(const SortSettings& settings, bool localeSet) {
  for (const std::string& warning : DebugWarnings(settings.keys, LocaleRules::Current(), localeSet))
    std::cerr << "ombrelis-cli sort : " << warning << '\n';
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

// Sorts the files, or merges them with -m, to the standard output or to the -o target, whose file is
// replaced once the whole output is written.
void SortToOutput(const std::vector<std::string>& files, const SortSettings& settings,
                  LineSortSettings& line) {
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
  std::optional<AnnotatingSink> annotating;
  if (settings.debug) annotating.emplace(*sink, settings.keys.Finish(), settings.terminator);
  ByteSink& output = annotating ? static_cast<ByteSink&>(*annotating) : *sink;
  // Its destructor wipes the line before an error is told.
  SortProgress progress(!settings.output && isatty(STDOUT_FILENO) == 1);
  line.progress = [&progress](const std::string& phase, double done) { progress.Show(phase, done); };
  if (settings.merge)
    MergeLines(inputs, output, line);
  else
    SortLines(inputs, output, line);
  progress.Clear();
  if (replacement) replacement->Commit();
}

}  // namespace

int RunSortCommand(std::span<char* const> arguments, const CliConfiguration& configuration) {
  // The locale of the environment decides the order, as sort(1)'s does: LC_ALL, then LC_COLLATE (and
  // the other categories), then LANG.
  const bool localeSet = std::setlocale(LC_ALL, "") != nullptr;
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
  // Only the window's QuickSort compares by that collation: the other orders never load its library,
  // which maps some 30 MB, more than a small address-space limit leaves.
  if (settings.algorithm->ordering == Ordering::Collation) SetTextEncoding(TextEncoding::Locale);
  ShareHeapUnderAddressLimit();
  SizeThreadStacksUnderAddressLimit();
  LineSortSettings line = LineSettings(settings, configuration.stackMargin);
  if (settings.check != Check::None) return CheckOrder(files.front(), line, settings.check);
  if (settings.debug) PrintDebugWarnings(settings, localeSet);
  // A file-size limit then fails the write that passes it, which is reported, instead of ending the
  // process with the temporary files left behind.
  signal(SIGXFSZ, SIG_IGN);
  SortToOutput(files, settings, line);
  return 0;
}

}  // namespace ombrelis
