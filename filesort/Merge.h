#pragma once
// The merge of sorted runs and inputs: a tree of losers over one reader per source, in passes of at
// most the plan's fan-in, neighbours grouped so that lines whose keys tie keep their input order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filesort/FileSort.h"
#include "filesort/LineComparison.h"
#include "filesort/ResourcePlan.h"
#include "filesort/TemporaryRuns.h"

namespace ombrelis {

class Merger {
 public:
  Merger(const LineSortSettings& settings, const LineComparison& comparison, const ResourcePlan& plan,
         TemporaryRuns& runs)
      : settings_(settings), comparison_(comparison), plan_(plan), runs_(runs) {}

  // A run's file, removed once it is merged.
  void MergeRun(size_t run) { level_.push_back({Own(run), run}); }
  // The same for the runs of a sort, merged into one as soon as there are as many of one size as a
  // pass reads: the runs that wait, and what is kept for each, stay few however small the runs are.
  // beforePass is called before each such pass starts.
  void MergeRunAsItComes(size_t run, const std::function<void()>& beforePass);
  bool Empty() const { return level_.empty(); }
  void MergeInput(LineSource* input) { level_.push_back({input, std::nullopt}); }

  // Merges everything given, in as many passes as the fan-in needs; the last one writes to output
  // and, when lines (what the sources hold) is not 0, tells the settings' progress of its share.
  void Finish(ByteSink& output, uint64_t lines = 0);

 private:
  // The sources of one merge pass, each perhaps a run whose file goes once it is merged.
  struct MergeSource {
    LineSource* source;
    std::optional<size_t> run;
    unsigned merges = 0;  // how many passes made it, for a run merged as the runs come
  };

  LineSource* Own(size_t run);
  std::vector<MergeSource> MergedPass();
  void Merge(std::span<const MergeSource> group, ByteSink& output, uint64_t lines = 0);

  const LineSortSettings& settings_;
  const LineComparison& comparison_;
  const ResourcePlan& plan_;
  TemporaryRuns& runs_;
  std::vector<MergeSource> level_;
  std::unordered_map<size_t, std::unique_ptr<LineSource>> owned_;  // by run
};

}  // namespace ombrelis
