#include "filesort/LineComparison.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "filesort/CollatedSort.h"
#include "filesort/KeyRule.h"
#include "filesort/KeyedSort.h"
#include "keys/LineOrder.h"
#include "sort/SortRunner.h"

namespace ombrelis {

namespace {

SortRun RunOf(const LineSortSettings& settings, int32_t longest) {
  SortRun run;
  run.longest = longest;
  run.threads = settings.threads;
  run.stable = settings.stable || settings.unique;
  run.stackMargin = settings.stackMargin;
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

// The window's orderings: the settings' key, sorted in memory by their algorithm.
class KeyRuleComparison : public LineComparison {
 public:
  explicit KeyRuleComparison(const LineSortSettings& settings) : settings_(settings) {}

  int Compare(std::string_view a, std::string_view b) const override {
    return CompareLines(settings_.key, a, b);
  }

  // The lines' own bytes are as quick to compare as any form of them.
  bool HasForms() const override { return false; }
  void FormOf(std::string_view, std::string&) const override {}

  bool Repeats(std::string_view a, std::string_view b) const override {
    if (settings_.key.ordering != Ordering::Collation)
      return settings_.key.Decisive(a) == settings_.key.Decisive(b);
    return Compare(a, b) == 0;
  }

  void Sort(TStringList& list, int32_t longest, bool hasNul, bool) const override {
    RunSort(*settings_.algorithm, list, settings_.key, RunOf(settings_, longest));
    if (settings_.key.ordering == Ordering::CharacterCodes && hasNul)
      PutPaddedTiesInByteOrder(list, settings_.key);
  }

 private:
  const LineSortSettings& settings_;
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

  void Sort(TStringList& list, int32_t longest, bool, bool last) const override {
    if (SortsCollated(order_)) {
      SortCollated(list, order_, settings_.threads);
      return;
    }
    const FormRelease release = last && settings_.releaseAtExit ? FormRelease::kAtExit : FormRelease::kNow;
    SortKeyed(list, order_, *settings_.algorithm, RunOf(settings_, longest), release);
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
