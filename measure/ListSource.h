#pragma once
// Where the lists of a measurement come from: new lists of a data kind, each trial's made from its
// own seed, or the strings of a file, the same at every trial.

#include <cstdint>
#include <memory>
#include <optional>

#include "data/DataKinds.h"
#include "data/LineInput.h"
#include "strings/StringList.h"

namespace ombrelis {

// The list one trial sorts.
struct TrialList {
  std::shared_ptr<const TStringList> strings;
  int32_t longest = 0;            // the greatest length, which bounds how deep a sort goes
  uint64_t characters = 0;        // every string's length, summed
  std::optional<int32_t> length;  // the length of every string, when they all have the same
};

class ListSource {
 public:
  // Lists of a data kind, of that length for the kinds of fixed length.
  ListSource(DataKind kind, int32_t length) : kind_(kind), length_(length) {}
  // The strings of files, read as the sort command reads them.
  explicit ListSource(InputStrings input);

  // How many strings the file gave.
  int32_t FileCount() const { return file_ ? file_->Count() : 0; }

  // The list of a trial: a new list of count strings of the kind, made from seed; or the file's
  // first count strings (all of them for a larger count), whatever the seed.
  TrialList ListFor(int32_t count, int64_t seed) const;

  // Raises EOutOfMemory before any trial when the lists of count strings and their sorting cannot
  // fit.
  void EnsureRoomForTrials(int32_t count) const;

 private:
  std::optional<DataKind> kind_;
  int32_t length_ = 0;
  std::shared_ptr<const TStringList> file_;
};

}  // namespace ombrelis
