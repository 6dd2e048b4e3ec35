#include "filesort/KeyedSort.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/TaskPool.h"

namespace ombrelis {

namespace {

// Lines per block of the encoding loop: enough to outweigh a task's cost.
constexpr size_t kEncodingBlock = 4096;
// Below this many lines, one thread sorts: the others would cost more to start than they save.
constexpr size_t kLeastParallelLines = 1 << 14;

unsigned ThreadsFor(unsigned asked, size_t lines) {
  if (lines < kLeastParallelLines) return 1;
  return asked == 0 ? AvailableCores() : asked;
}

// The list put in the order of places: its entry i becomes the line that was at places[i].
void Reorder(TStringList& list, const std::vector<uint32_t>& places) {
  std::vector<AnsiString> moved;
  moved.reserve(places.size());
  for (const uint32_t place : places) moved.push_back(list.Take(static_cast<int32_t>(place)));
  for (size_t i = 0; i < moved.size(); ++i) list.Put(static_cast<int32_t>(i), std::move(moved[i]));
}

void AppendPlace(uint32_t place, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((place >> shift) & 0xFF));
}

uint32_t PlaceAtEnd(std::string_view form) {
  uint32_t place = 0;
  for (const char c : form.substr(form.size() - 4)) place = (place << 8) | static_cast<unsigned char>(c);
  return place;
}

// Each line's encoded keys, then its place: the forms are prefix-free, so the place decides only
// between lines whose keys are equal, and then by input order.
TStringList EncodedLines(const TStringList& list, const LineOrder& order, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  TStringList forms;
  forms.AddEmpty(static_cast<int32_t>(count), &pool);
  pool.ParallelFor((count + kEncodingBlock - 1) / kEncodingBlock, [&](size_t block) {
    const size_t end = std::min(count, (block + 1) * kEncodingBlock);
    std::string form;
    for (size_t i = block * kEncodingBlock; i < end; ++i) {
      form = order.Encode(list.Get(static_cast<int32_t>(i)).View());
      AppendPlace(static_cast<uint32_t>(i), form);
      forms.Put(static_cast<int32_t>(i), AnsiString(form));
    }
  });
  return forms;
}

struct PlacedLine {
  std::string_view line;
  uint32_t place;
};

// Sorted runs of the chunks side by side, then merged in pairs, each round's merges side by side.
// std::stable_sort and std::merge both keep the earlier of two equal lines first.
void MergeSort(std::vector<PlacedLine>& lines, const LineOrder& order, TaskPool& pool) {
  const auto before = [&](const PlacedLine& a, const PlacedLine& b) { return order.CompareLines(a.line, b.line) < 0; };
  const size_t chunks = pool.Threads();
  const size_t chunk = (lines.size() + chunks - 1) / chunks;
  pool.ParallelFor(chunks, [&](size_t c) {
    const size_t begin = std::min(lines.size(), c * chunk);
    const size_t end = std::min(lines.size(), begin + chunk);
    std::stable_sort(lines.begin() + static_cast<ptrdiff_t>(begin), lines.begin() + static_cast<ptrdiff_t>(end), before);
  });
  std::vector<PlacedLine> merged(lines.size());
  for (size_t width = chunk; width < lines.size(); width *= 2) {
    pool.ParallelFor((lines.size() + 2 * width - 1) / (2 * width), [&](size_t pair) {
      const auto at = [&](size_t i) { return static_cast<ptrdiff_t>(std::min(lines.size(), i)); };
      const auto begin = lines.begin();
      std::merge(begin + at(2 * pair * width), begin + at((2 * pair + 1) * width), begin + at((2 * pair + 1) * width),
                 begin + at((2 * pair + 2) * width), merged.begin() + at(2 * pair * width), before);
    });
    lines.swap(merged);
  }
}

}  // namespace

void SortKeyed(TStringList& list, const LineOrder& order, const SortAlgorithm& byteSort, const SortRun& run) {
  if (!order.HasEncoding()) {
    SortKeyedByComparison(list, order, run.threads);
    return;
  }
  const size_t count = static_cast<size_t>(list.Count());
  TStringList forms;
  {
    // The encoding's threads end before the radix sort starts its own: together they stay within
    // the sort's threads.
    TaskPool pool(ThreadsFor(run.threads, count));
    forms = EncodedLines(list, order, pool);
  }
  SortRun formRun = run;
  formRun.longest = 0;
  for (int32_t i = 0; i < forms.Count(); ++i) formRun.longest = std::max(formRun.longest, forms.Get(i).Length());
  RunSort(byteSort, forms, SortKey{.ordering = byteSort.ordering}, formRun);
  std::vector<uint32_t> places(count);
  for (size_t i = 0; i < count; ++i) places[i] = PlaceAtEnd(forms.Get(static_cast<int32_t>(i)).View());
  forms.Clear();
  Reorder(list, places);
}

void SortKeyedByComparison(TStringList& list, const LineOrder& order, unsigned threads) {
  const size_t count = static_cast<size_t>(list.Count());
  std::vector<PlacedLine> lines(count);
  for (size_t i = 0; i < count; ++i)
    lines[i] = {list.Get(static_cast<int32_t>(i)).View(), static_cast<uint32_t>(i)};
  TaskPool pool(ThreadsFor(threads, count));
  MergeSort(lines, order, pool);
  std::vector<uint32_t> places(count);
  for (size_t i = 0; i < count; ++i) places[i] = lines[i].place;
  Reorder(list, places);
}

}  // namespace ombrelis
