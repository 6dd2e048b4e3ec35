/*
 * Supplies the list for a trial, either generated from a data kind and a seed or taken from the
 * front of a loaded file, and measures its strings on the way out. EnsureRoomForTrials estimates
 * the memory beforehand from the same count.
 */
#include "measure/ListSource.h"

#include <algorithm>

#include "system/MemoryGuard.h"

namespace ombrelis {

namespace {

// The list, the copy each sort works on, and the sort's own lists of the same strings.
constexpr uint64_t kSortBytesPerString = 3 * sizeof(AnsiString);

TrialList Measured(std::shared_ptr<const TStringList> strings, std::optional<int32_t> length) {
  TrialList list{std::move(strings), 0, 0, length};
  // Lengths 3, 7 and 5 give longest 7 and characters 15; an empty list leaves both at 0.
  for (int32_t i = 0; i < list.strings->Count(); ++i) {
    const int32_t n = list.strings->Get(i).Length();
    list.longest = std::max(list.longest, n);
    list.characters += static_cast<uint64_t>(n);
  }
  return list;
}

}  // namespace

ListSource::ListSource(InputStrings input)
    : file_(std::make_shared<const TStringList>(std::move(input.list))) {}

TrialList ListSource::ListFor(int32_t count, int64_t seed) const {
  if (kind_) {
    const bool fixed = DescribeDataKind(*kind_).fixedLength;
    std::shared_ptr<const TStringList> made =
        NewDataList(*kind_, count, length_, static_cast<uint64_t>(seed));
    return Measured(std::move(made), fixed ? std::optional(std::max(length_, 0)) : std::nullopt);
  }
  // The whole file is shared, not copied, which is possible because the list is const.
  if (count >= file_->Count()) return Measured(file_, std::nullopt);
  auto prefix = std::make_shared<TStringList>();
  prefix->SetCapacity(std::max(count, 0));
  for (int32_t i = 0; i < count; ++i) prefix->Add(file_->Get(i));
  return Measured(std::move(prefix), std::nullopt);
}

void ListSource::EnsureRoomForTrials(int32_t count) const {
  // Clamping comes before the cast, since a negative count would otherwise turn into a huge
  // unsigned one.
  const uint64_t sorting = static_cast<uint64_t>(std::max(count, 0)) * kSortBytesPerString;
  if (!kind_) {
    EnsureMemoryAvailable(sorting);
    return;
  }
  EnsureMemoryAvailable(StringListFootprintBytes(count, LongestOf(*kind_, length_)) + sorting);
}

}  // namespace ombrelis
