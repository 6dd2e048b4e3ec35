#include "data/DataKinds.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "data/Random.h"
#include "data/RandomStrings.h"
#include "system/MemoryGuard.h"

namespace ombrelis {

namespace {

constexpr DataKindInfo kKinds[] = {
    {DataKind::Letters, "letters", "une majuscule puis des minuscules, comme la fenêtre", true},
    {DataKind::Dna, "dna", "les quatre lettres A, C, G et T", true},
    {DataKind::Bytes, "bytes", "tous les octets de 1 à 255 (avec -z pour generate)", true},
    {DataKind::CommonPrefix, "common-prefix", "un préfixe commun sur 9/10 de la longueur", true},
    {DataKind::LongPrefix, "long-prefix", "un préfixe commun, puis 20 lettres a ou b au hasard", true},
    {DataKind::FewDistinct, "few-distinct", "100 chaînes différentes au plus, répétées", true},
    {DataKind::Identical, "identical", "une seule chaîne, répétée", true},
    {DataKind::Words, "words", "mots de /usr/share/dict/american-english (wamerican)", false},
    {DataKind::Paths, "paths", "chemins de fichiers d'une arborescence, comme find /usr", false},
};

// A list whose strings all have one length, each filled in place once allocated.
template <typename Fill>
std::unique_ptr<TStringList> FixedLengthList(int32_t count, int32_t length, Fill fill) {
  EnsureMemoryAvailable(StringListFootprintBytes(count, length));
  auto list = std::make_unique<TStringList>();
  list->SetCapacity(std::max(count, 0));
  for (int32_t i = 0; i < count; ++i) {
    AnsiString s;
    SetLength(s, length);
    if (length > 0) fill(s.UniqueData(), static_cast<size_t>(length));
    list->Add(std::move(s));
  }
  return list;
}

std::unique_ptr<TStringList> DnaList(int32_t count, int32_t length, TRandomGenerator& random) {
  return FixedLengthList(count, length, [&](char* chars, size_t n) {
    random.FillBelowSmall(chars, n, 4, 0);
    for (size_t i = 0; i < n; ++i) chars[i] = "ACGT"[static_cast<unsigned char>(chars[i])];
  });
}

std::unique_ptr<TStringList> BytesList(int32_t count, int32_t length, TRandomGenerator& random) {
  return FixedLengthList(count, length,
                         [&](char* chars, size_t n) { random.FillBelowSmall(chars, n, 255, 1); });
}

std::string SmallLetters(size_t n, TRandomGenerator& random) {
  std::string letters(n, 'a');
  random.FillBelowSmall(letters.data(), n, 26, 'a');
  return letters;
}

std::unique_ptr<TStringList> CommonPrefixList(int32_t count, int32_t length, TRandomGenerator& random) {
  const std::string prefix = SmallLetters(static_cast<size_t>(SharedPrefixLength(length)), random);
  return FixedLengthList(count, length, [&](char* chars, size_t n) {
    std::memcpy(chars, prefix.data(), prefix.size());
    random.FillBelowSmall(chars + prefix.size(), n - prefix.size(), 26, 'a');
  });
}

// The strings of a file sorted for its long lines: all of them alike up to a short tail, which two
// letters make as hard to tell apart as can be.
std::unique_ptr<TStringList> LongPrefixList(int32_t count, int32_t length, TRandomGenerator& random) {
  const std::string prefix = SmallLetters(static_cast<size_t>(std::max(length - kOwnTailLength, 0)), random);
  return FixedLengthList(count, length, [&](char* chars, size_t n) {
    std::memcpy(chars, prefix.data(), prefix.size());
    random.FillBelowSmall(chars + prefix.size(), n - prefix.size(), 2, 'a');
  });
}

// Every string is a copy of one of the distinct ones, but has characters of its own, as lines read
// from a file would: a sort then meets equal strings, not one shared string.
std::unique_ptr<TStringList> CopiesList(int32_t count, int32_t length, int32_t distinct,
                                        TRandomGenerator& random) {
  std::vector<std::string> originals;
  for (int32_t k = 0; k < distinct; ++k)
    originals.push_back(SmallLetters(static_cast<size_t>(std::max(length, 0)), random));
  return FixedLengthList(count, length, [&](char* chars, size_t n) {
    std::memcpy(chars, originals[random.BelowSmall(static_cast<uint32_t>(distinct))].data(), n);
  });
}

struct WordList {
  std::vector<std::string> words;
  int32_t longest = 0;
};

// The word list, read once for the whole process.
const WordList& SystemWords() {
  static WordList list;
  static std::once_flag read;
  std::call_once(read, [] {
    std::ifstream file(kWordListFile);
    std::string word;
    while (std::getline(file, word)) {
      if (word.empty()) continue;
      list.longest = std::max(list.longest, static_cast<int32_t>(word.size()));
      list.words.push_back(std::move(word));
    }
  });
  if (list.words.empty()) throw WordListMissing();
  return list;
}

std::unique_ptr<TStringList> WordsList(int32_t count, TRandomGenerator& random) {
  const WordList& system = SystemWords();
  EnsureMemoryAvailable(StringListFootprintBytes(count, system.longest));
  auto list = std::make_unique<TStringList>();
  list->SetCapacity(std::max(count, 0));
  const auto words = static_cast<uint32_t>(system.words.size());
  for (int32_t i = 0; i < count; ++i) list->Add(AnsiString(system.words[random.BelowLarge(words)]));
  return list;
}

// SplitMix64's output function: a well-mixed 64-bit value for any input.
uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

constexpr std::string_view kTopFolders[] = {"bin", "include", "lib",     "share",
                                            "src", "sbin",    "libexec", "local"};
constexpr std::string_view kSyllables[] = {
    "lib", "gtk", "x",     "core", "font", "qt",     "py",   "doc",   "conf",   "data", "net",
    "kit", "mod", "util",  "sys",  "icon", "perl",   "gnu",  "std",   "sdk",    "log",  "man",
    "ui",  "web", "cache", "test", "base", "common", "plug", "theme", "locale", "zone"};
constexpr std::string_view kExtensions[] = {"",     ".h",  ".c",    ".so",   ".py",   ".txt",
                                            ".png", ".gz", ".html", ".conf", ".1.gz", ".svg",
                                            ".mo",  ".pm", ".hpp",  ".json"};
// How many entries a folder can have: folders among the first few, files among many more.
constexpr uint32_t kFolderChoices = 24;
constexpr uint32_t kFileChoices = 4096;
constexpr int kDeepestLevel = 10;
// The longest path the rule can make: "/usr/", the longest top folder, then at each level a slash and
// a name of three syllables, two separators, two digits and the longest extension.
constexpr int32_t kLongestPath = 5 + 7 + kDeepestLevel * (1 + 3 * 6 + 2 + 2 + 6);

// A folder tree that exists only as a rule: the name of a folder's k-th entry follows from the
// folder's identity and k, so that every path through the same folders names them alike, and paths
// share their leading folders as the files of one system do.
class PathMaker {
 public:
  PathMaker(TRandomGenerator& random, uint64_t seed) : random_(random), root_(Mix(seed)) {}

  std::string Next() {
    const uint32_t top = Skewed(std::size(kTopFolders));
    std::string path = "/usr/" + std::string(kTopFolders[top]);
    uint64_t folder = Entry(root_, top);
    for (int level = 1;; ++level) {
      path += '/';
      const bool file = level == kDeepestLevel || random_.BelowSmall(100) < (level == 1 ? 10u : 30u);
      if (file) return path + Name(Entry(folder, kFolderChoices + random_.BelowSmall(kFileChoices)), true);
      folder = Entry(folder, Skewed(kFolderChoices));
      path += Name(folder, false);
    }
  }

 private:
  static uint64_t Entry(uint64_t folder, uint32_t k) { return Mix(folder ^ Mix(k + 1)); }

  // A draw from 0 to n - 1 where small values are much more likely: a few folders hold most files.
  uint32_t Skewed(uint32_t n) { return random_.BelowSmall(n) * random_.BelowSmall(n) / n; }

  static std::string Name(uint64_t entry, bool file) {
    uint64_t state = entry;
    const auto draw = [&](uint64_t n) { return Mix(state += 0x9E3779B97F4A7C15u) % n; };
    std::string name;
    const uint64_t syllables = 1 + draw(3);
    for (uint64_t s = 0; s < syllables; ++s) {
      if (s > 0 && draw(4) == 0) name += draw(2) ? '-' : '_';
      name += kSyllables[draw(std::size(kSyllables))];
    }
    if (draw(5) == 0) name += std::to_string(draw(20));
    if (file) name += kExtensions[draw(std::size(kExtensions))];
    return name;
  }

  TRandomGenerator& random_;
  const uint64_t root_;
};

std::unique_ptr<TStringList> PathsList(int32_t count, TRandomGenerator& random, uint64_t seed) {
  EnsureMemoryAvailable(StringListFootprintBytes(count, kLongestPath));
  auto list = std::make_unique<TStringList>();
  list->SetCapacity(std::max(count, 0));
  PathMaker paths(random, seed);
  for (int32_t i = 0; i < count; ++i) list->Add(AnsiString(paths.Next()));
  return list;
}

}  // namespace

std::span<const DataKindInfo> DataKinds() { return kKinds; }

const DataKindInfo* FindDataKind(std::string_view name) {
  const auto found =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.name == name; });
  return found == std::end(kKinds) ? nullptr : &*found;
}

const DataKindInfo& DescribeDataKind(DataKind kind) {
  return *std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.kind == kind; });
}

int32_t SharedPrefixLength(int32_t length) {
  return static_cast<int32_t>(int64_t{std::max(length, 0)} * 9 / 10);
}

int32_t LongestOf(DataKind kind, int32_t length) {
  switch (kind) {
    case DataKind::Words: return SystemWords().longest;
    case DataKind::Paths: return kLongestPath;
    default: return std::max(length, 0);
  }
}

WordListMissing::WordListMissing()
    : Exception(std::string("la liste de mots ") + kWordListFile +
                " est introuvable ou vide ; pour l'installer : sudo apt-get install wamerican") {}

std::unique_ptr<TStringList> NewDataList(DataKind kind, int32_t count, int32_t length, uint64_t seed) {
  TRandomGenerator random;
  random.Seed(seed);
  switch (kind) {
    case DataKind::Letters: return NewRandomStringList(count, length, seed);
    case DataKind::Dna: return DnaList(count, length, random);
    case DataKind::Bytes: return BytesList(count, length, random);
    case DataKind::CommonPrefix: return CommonPrefixList(count, length, random);
    case DataKind::LongPrefix: return LongPrefixList(count, length, random);
    case DataKind::FewDistinct:
      return CopiesList(count, length, std::clamp(count, 1, kDistinctStrings), random);
    case DataKind::Identical: return CopiesList(count, length, 1, random);
    case DataKind::Words: return WordsList(count, random);
    case DataKind::Paths: return PathsList(count, random, seed);
  }
  __builtin_unreachable();
}

}  // namespace ombrelis
