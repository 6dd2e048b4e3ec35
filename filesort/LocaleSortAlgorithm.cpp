#include "filesort/LocaleSortAlgorithm.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "filesort/CharacterDepth.h"
#include "filesort/LineComparison.h"
#include "keys/LineOrder.h"
#include "keys/LocaleRules.h"

namespace ombrelis {

namespace {

// The settings of the sort command under the locale's default order, without keys; ties keep their
// input order, as in the table's stable entries.
LineSortSettings DefaultOrderSettings(const SortKey& key, unsigned threads) {
  KeyList keys;
  keys.stable = true;
  keys.reverse = !key.Ascending();
  LineSortSettings settings;
  settings.keyed = std::make_shared<const LineOrder>(std::move(keys), LocaleRules::Current());
  settings.stable = true;
  settings.threads = threads;
  // What orders the lines' byte forms in the C and POSIX locales, as the sort command has it.
  settings.algorithm = AlgorithmTable().Find("ombrelis-parallel");
  return settings;
}

// What the sort of lines needs to know of a list beforehand.
struct ListShape {
  int32_t longest = 0;
  bool hasNul = false;
};

ListShape ShapeOf(const TStringList& list) {
  ListShape shape;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const std::string_view line = list.Get(i).View();
    shape.longest = std::max(shape.longest, static_cast<int32_t>(line.size()));
    shape.hasNul = shape.hasNul || line.find('\0') != std::string_view::npos;
  }
  return shape;
}

void SortWhole(TStringList& list, const ListShape& shape, const SortKey& key, unsigned threads) {
  const LineSortSettings settings = DefaultOrderSettings(key, threads);
  ComparisonFor(settings)->Sort(list, shape.longest, shape.hasNul, false);
}

// A depth below the longest string sorts copies cut to it; each string then takes the place of its
// copy, those of one copy in their input order.
void SortInLocaleOnThreads(TStringList& list, const SortKey& key, unsigned threads) {
  const int32_t depth = std::max(key.depth, 0);
  const ListShape shape = ShapeOf(list);
  if (shape.longest <= depth) return SortWhole(list, shape, key, threads);
  CharacterCut cut = CharacterCut::ToBytes(list, depth);
  SortWhole(cut.Copies(), ShapeOf(cut.Copies()), key, threads);
  cut.Restore(list);
}

void SortInLocale(TStringList& list, const SortKey& key) { SortInLocaleOnThreads(list, key, 0); }

const SortAlgorithm kLineSortAlgorithms[] = {
    {"locale-sort", "Tri de la langue", SortInLocale, Ordering::SystemCollation, true, Nesting::Shallow, 0,
     SortInLocaleOnThreads,
     "l'ordre par défaut de la commande sort dans la langue (LC_COLLATE) : la collation de la "
     "bibliothèque C, sur tous les processeurs, stable ; les octets des chaînes lus dans le jeu de "
     "caractères de la langue"},
};

}  // namespace

std::span<const SortAlgorithm> LineSortAlgorithms() { return kLineSortAlgorithms; }

}  // namespace ombrelis
