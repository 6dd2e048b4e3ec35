#include "filesort/Merge.h"

#include <algorithm>
#include <string>

#include "filesort/FileProbes.h"

namespace ombrelis {

namespace {

// One reader per input, in a tree of losers: each inner node holds the input that lost the match
// there, the root the winner, so that replacing the winner's line replays one path of matches.
class MergeTree {
 public:
  MergeTree(std::span<LineSource* const> inputs, const LineSortSettings& settings,
            const LineComparison& comparison, size_t bufferBytes)
      : comparison_(comparison),
        byForms_(comparison.HasForms()),
        heads_(inputs.size()),
        live_(inputs.size()),
        tree_(inputs.size()) {
    for (LineSource* input : inputs)
      readers_.push_back(std::make_unique<LineReader>(*input, settings.terminator, bufferBytes));
    if (byForms_) forms_.resize(inputs.size());
    for (size_t i = 0; i < readers_.size(); ++i) Advance(i);
    tree_[0] = Build(1);
  }

  // The next line in order, valid until Pop; false once every input has ended.
  bool Top(std::string_view& line) const {
    if (!live_[tree_[0]]) return false;
    line = heads_[tree_[0]];
    return true;
  }

  // What tells whether the top line repeats another: its form where the order has forms, which
  // equal forms give equal keys, found once; the line otherwise.
  std::string_view TopKey() const { return byForms_ ? forms_[tree_[0]] : heads_[tree_[0]]; }
  bool Repeats(std::string_view a, std::string_view b) const {
    return byForms_ ? a == b : comparison_.Repeats(a, b);
  }

  void Pop() {
    size_t winner = tree_[0];
    Advance(winner);
    for (size_t node = (winner + Size()) / 2; node > 0; node /= 2) {
      if (Before(tree_[node], winner)) std::swap(tree_[node], winner);
    }
    tree_[0] = winner;
  }

 private:
  size_t Size() const { return readers_.size(); }

  // The next line of an input, and its form where the order has forms: each line is encoded once,
  // instead of its keys being found again at every match it plays.
  void Advance(size_t input) {
    live_[input] = readers_[input]->Next(heads_[input]);
    if (byForms_ && live_[input]) comparison_.FormOf(heads_[input], forms_[input]);
  }

  // Whether input a's line comes out before input b's: by key, then by input order.
  bool Before(size_t a, size_t b) const {
    if (!live_[a] || !live_[b]) return live_[a] && !live_[b];
    const int order = byForms_ ? forms_[a].compare(forms_[b]) : comparison_.Compare(heads_[a], heads_[b]);
    return order != 0 ? order < 0 : a < b;
  }

  // The winner of the subtree at node; leaves are the nodes from Size() on.
  size_t Build(size_t node) {
    if (node >= Size()) return node - Size();
    const size_t left = Build(2 * node);
    const size_t right = Build(2 * node + 1);
    const bool rightWins = Before(right, left);
    tree_[node] = rightWins ? left : right;
    return rightWins ? right : left;
  }

  const LineComparison& comparison_;
  const bool byForms_;
  std::vector<std::unique_ptr<LineReader>> readers_;
  std::vector<std::string_view> heads_;
  std::vector<std::string> forms_;
  std::vector<char> live_;
  std::vector<size_t> tree_;
};

// How many lines a merge takes between two reports of its progress: a report costs little beside them.
constexpr uint64_t kLinesPerReport = 1 << 16;

// Tells the settings' progress of the share of lines taken, every so many lines, when lines is not 0.
void ReportMerged(uint64_t taken, uint64_t lines, const LineSortSettings& settings) {
  if (lines > 0 && taken % kLinesPerReport == 0)
    settings.progress(kMergePhase, static_cast<double>(taken) / static_cast<double>(lines));
}

void MergeStreams(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings,
                  const LineComparison& comparison, const ResourcePlan& plan, uint64_t lines) {
  if (inputs.empty()) return;
  ReportMerged(0, lines, settings);
  uint64_t taken = 0;
  MergeTree tree(inputs, settings, comparison, plan.mergeBufferBytes);
  LineWriter writer(output, settings.terminator, plan.streamBufferBytes, plan.writesInBackground);
  std::string previous;  // the key of the last line written (see MergeTree::TopKey)
  bool first = true;
  std::string_view line;
  while (tree.Top(line)) {
    if (!settings.unique) {
      writer.Put(line);
    } else if (first || !tree.Repeats(previous, tree.TopKey())) {
      writer.Put(line);
      previous.assign(tree.TopKey());
      first = false;
    }
    tree.Pop();
    ReportMerged(++taken, lines, settings);
  }
  writer.Flush();
}

}  // namespace

void Merger::Finish(ByteSink& output, uint64_t lines) {
  while (level_.size() > plan_.filesPerMerge) level_ = MergedPass();
  // Opening an -o target holds two descriptors for a moment (see FileReplacement); where the limit
  // leaves no room for them beside the last pass's files, the target is opened before they are. An
  // input that is the target itself was copied to a run already.
  const std::optional<uint64_t> free = FreeDescriptors();
  if (free && *free < level_.size() + 2) output.Descriptor();
  Merge(level_, output, lines);
}

// One pass: each group of neighbours merged into a new run, a group of one passed on as it is.
std::vector<Merger::MergeSource> Merger::MergedPass() {
  std::vector<MergeSource> next;
  for (size_t start = 0; start < level_.size(); start += plan_.filesPerMerge) {
    const size_t end = std::min(level_.size(), start + plan_.filesPerMerge);
    if (end - start == 1) {
      next.push_back(level_[start]);
      continue;
    }
    const size_t run = runs_.Create();
    RunOutput file(runs_, run);
    Merge(std::span(level_).subspan(start, end - start), file.Sink());
    file.Close();
    next.push_back({Own(run), run});
  }
  return next;
}

void Merger::MergeRunAsItComes(size_t run, const std::function<void()>& beforePass) {
  level_.push_back({Own(run), run});
  // The passes count down along the level, so the last runs that share a count are the newest.
  const size_t fanIn = plan_.filesPerMerge;
  // The input being read holds a descriptor of its own: where the limit leaves no room for a pass
  // beside it, the runs wait for the end of the input.
  const std::optional<uint64_t> free = FreeDescriptors();
  if (free && *free < fanIn + 1) return;
  while (level_.size() >= fanIn && level_[level_.size() - fanIn].merges == level_.back().merges) {
    const size_t start = level_.size() - fanIn;
    const unsigned merges = level_.back().merges + 1;
    beforePass();
    const size_t merged = runs_.Create();
    RunOutput file(runs_, merged);
    Merge(std::span(level_).subspan(start), file.Sink());
    file.Close();
    level_.resize(start);
    level_.push_back({Own(merged), merged, merges});
  }
}

LineSource* Merger::Own(size_t run) {
  std::unique_ptr<LineSource>& source = owned_[run];
  source = runs_.Reader(run);
  return source.get();
}

void Merger::Merge(std::span<const MergeSource> group, ByteSink& output, uint64_t lines) {
  std::vector<LineSource*> sources;
  for (const MergeSource& s : group) sources.push_back(s.source);
  MergeStreams(sources, output, settings_, comparison_, plan_, lines);
  for (const MergeSource& s : group) {
    if (!s.run) continue;
    runs_.Remove(*s.run);
    owned_.erase(*s.run);
  }
}

}  // namespace ombrelis
