#include "filesort/LineComparison.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "filesort/CharacterDepth.h"
#include "filesort/CollatedSort.h"
#include "filesort/KeyRule.h"
#include "filesort/KeyedSort.h"
#include "keys/LineOrder.h"
#include "sort/SortRunner.h"
#include "system/MemoryGuard.h"

namespace ombrelis {

namespace {

SortRun RunOf(const LineSortSettings& settings, int32_t longest) {
  SortRun run;
  run.longest = longest;
  run.threads = settings.threads;
  run.stable = settings.stable || settings.unique;
  // The sort's own thread is one of those planned, and its stack beyond the recursion is no larger
  // than theirs when an address-space limit has made them smaller.
  run.stackMargin = std::min(settings.stackMargin, ThreadStackBytes());
  return run;
}

// The in-memory sort ties lines that differ only by NULs after the shorter one ends ("a" and "a\0"),
// where byte order puts the shorter first (last when descending); within each such run of tied
// neighbours, the lengths decide, ties keeping their order.
void PutPaddedTiesInByteOrder(TStringList& list, const SortKey& key) {
  const auto paddedEqual = [&](std::string_view a, std::string_view b) {
    a = key.Decisive(a);
    b = key.Decisive(b);
    if (a.size() > b.size()) std::swap(a, b);
    return b.substr(0, a.size()) == a && b.find_first_not_of('\0', a.size()) == std::string_view::npos;
  };
  const int32_t count = list.Count();
  int32_t start = 0;
  while (start < count) {
    int32_t end = start + 1;
    while (end < count && paddedEqual(list.Get(end - 1).View(), list.Get(end).View())) ++end;
    if (end - start > 1) {
      std::vector<AnsiString> group;
      for (int32_t i = start; i < end; ++i) group.push_back(list.Get(i));
      std::stable_sort(group.begin(), group.end(), [&](const AnsiString& a, const AnsiString& b) {
        return key.Ascending() ? key.Decisive(a.View()).size() < key.Decisive(b.View()).size()
                               : key.Decisive(a.View()).size() > key.Decisive(b.View()).size();
      });
      for (int32_t i = start; i < end; ++i) list.Put(i, std::move(group[static_cast<size_t>(i - start)]));
    }
    start = end;
  }
}

// The window's orderings: the settings' key, sorted in memory by their algorithm. A depth in
// characters cuts the lines to it and lets the key look at the whole cut.
class KeyRuleComparison : public LineComparison {
 public:
  explicit KeyRuleComparison(const LineSortSettings& settings)
      : settings_(settings), key_(WholeCutKey(settings)), characters_(CharacterDepth(settings)) {}

  int Compare(std::string_view a, std::string_view b) const override {
    return CompareLines(key_, Cut(a), Cut(b));
  }

  // The lines' own bytes are as quick to compare as any form of them.
  bool HasForms() const override { return false; }
  void FormOf(std::string_view, std::string&) const override {}

  bool Repeats(std::string_view a, std::string_view b) const override {
    if (key_.ordering != Ordering::Collation) return key_.Decisive(Cut(a)) == key_.Decisive(Cut(b));
    return Compare(a, b) == 0;
  }

  bool Sort(TStringList& list, int32_t longest, bool hasNul, bool) const override {
    if (!characters_) {
      SortByKey(list, longest, hasNul);
      return false;
    }
    CharacterCut cut(list, *characters_);
    SortByKey(cut.Copies(), longest, hasNul);
    cut.Restore(list);
    return false;
  }

 private:
  // The characters that decide, counted as the key counts its depth (the character codes look at
  // one at least).
  static std::optional<int32_t> CharacterDepth(const LineSortSettings& settings) {
    if (!settings.depthInCharacters) return std::nullopt;
    return std::max(settings.key.depth, settings.key.ordering == Ordering::CharacterCodes ? 1 : 0);
  }

  static SortKey WholeCutKey(const LineSortSettings& settings) {
    SortKey key = settings.key;
    if (settings.depthInCharacters) key.depth = kWholeLine;
    return key;
  }

  std::string_view Cut(std::string_view line) const {
    return characters_ ? FirstCharacters(line, *characters_) : line;
  }

  void SortByKey(TStringList& list, int32_t longest, bool hasNul) const {
    RunSort(*settings_.algorithm, list, key_, RunOf(settings_, longest));
    if (key_.ordering == Ordering::CharacterCodes && hasNul) PutPaddedTiesInByteOrder(list, key_);
  }

  const LineSortSettings& settings_;
  const SortKey key_;
  const std::optional<int32_t> characters_;
};

// sort(1)'s keys: the order's own last resort, -s and -u decide the ties.
class KeyedComparison : public LineComparison {
 public:
  explicit KeyedComparison(const LineSortSettings& settings) : settings_(settings), order_(*settings.keyed) {}

  int Compare(std::string_view a, std::string_view b) const override { return order_.CompareLines(a, b); }

  bool HasForms() const override { return order_.HasEncoding(); }
  void FormOf(std::string_view line, std::string& out) const override { order_.Encode(line, out); }

  // With -u the order has no last resort: lines tie when their keys do, or, without keys, when the
  // whole lines compare equal.
  bool Repeats(std::string_view a, std::string_view b) const override { return Compare(a, b) == 0; }

  bool Sort(TStringList& list, int32_t longest, bool hasNul, bool last) const override {
    if (SortsCollated(order_)) {
      SortCollated(list, order_, settings_.threads);
      return false;
    }
    const FormRelease release = last && settings_.releaseAtExit ? FormRelease::kAtExit : FormRelease::kNow;
    return SortKeyed(list, hasNul, order_, *settings_.algorithm, RunOf(settings_, longest), release,
                     settings_.unique ? Repeats::kDropped : Repeats::kKept) == Repeats::kDropped;
  }

 private:
  const LineSortSettings& settings_;
  const LineOrder& order_;
};

}  // namespace

std::unique_ptr<LineComparison> ComparisonFor(const LineSortSettings& settings) {
  if (settings.keyed) return std::make_unique<KeyedComparison>(settings);
  return std::make_unique<KeyRuleComparison>(settings);
}

}  // namespace ombrelis
