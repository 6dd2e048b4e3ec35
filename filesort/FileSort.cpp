#include "filesort/FileSort.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

#include "data/FileReplacement.h"
#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "filesort/TemporaryRuns.h"
#include "platform/MemoryGuard.h"
#include "platform/SystemErrors.h"

namespace ombrelis {

namespace {

constexpr size_t kLeastBufferBytes = 4 << 10;
constexpr size_t kMostBufferBytes = 1 << 20;
constexpr size_t kLeastMergeBufferBytes = 16 << 10;
constexpr size_t kMostMergeBufferBytes = 1 << 20;
// What a line costs in memory beyond its string: its entry in the list, the list's room to grow, and
// what the sort in memory takes for it.
constexpr uint64_t kBytesPerLineInMemory = 8 + 16 + 32;
// How much of a file's start is read to guess its number of lines.
constexpr size_t kSampleBytes = 64 << 10;
// Files kept for the standard streams, the output and the run being written, and a spare.
constexpr unsigned kReservedFiles = 6;
constexpr unsigned kMostFilesPerMerge = 128;
constexpr int32_t kMostLinesPerRun = std::numeric_limits<int32_t>::max() - 1;
// How many lines ahead a run's writing asks for the characters.
constexpr int32_t kPrefetchDistance = 16;

uint64_t LineFootprint(size_t length) {
  constexpr size_t kLongest = std::numeric_limits<int32_t>::max();
  return AnsiString::FootprintBytes(static_cast<int32_t>(std::min(length, kLongest))) + kBytesPerLineInMemory;
}

// The size of each of the buffers that lines are read into and written from: an eighth of the
// budget, within bounds.
size_t StreamBufferBytes(const LineSortSettings& settings) {
  return static_cast<size_t>(
      std::clamp<uint64_t>(settings.memoryBudget / 8, kLeastBufferBytes, kMostBufferBytes));
}

bool HasNul(std::string_view text) { return std::memchr(text.data(), '\0', text.size()) != nullptr; }

// The in-memory sort ties lines that differ only by NULs after the shorter one ends ("a" and "a\0"),
// where byte order puts the shorter first (last when descending); within each such run of tied
// neighbours, the lengths decide, ties keeping their order.
void PutPaddedTiesInByteOrder(TStringList& list, const KeyRule& key) {
  const auto paddedEqual = [&](std::string_view a, std::string_view b) {
    a = key.Key(a);
    b = key.Key(b);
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
        return key.direction == 1 ? key.Key(a.View()).size() < key.Key(b.View()).size()
                                  : key.Key(a.View()).size() > key.Key(b.View()).size();
      });
      for (int32_t i = start; i < end; ++i) list.Put(i, std::move(group[static_cast<size_t>(i - start)]));
    }
    start = end;
  }
}

void SortInMemory(TStringList& list, int32_t longest, bool hasNul, const LineSortSettings& settings) {
  settings.sortInMemory(list, longest);
  if (settings.key.order == LineOrder::Bytes && hasNul) PutPaddedTiesInByteOrder(list, settings.key);
}

bool SameKey(std::string_view a, std::string_view b, const KeyRule& key) {
  if (key.order == LineOrder::Bytes) return key.Key(a) == key.Key(b);
  return key.Compare(a, b) == 0;
}

// The first of each run of lines with equal keys.
TStringList FirstOfEachKey(TStringList& list, const KeyRule& key) {
  TStringList kept;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (kept.Count() == 0 || !SameKey(kept.Get(kept.Count() - 1).View(), list.Get(i).View(), key))
      kept.Add(list.Take(i));
  }
  list.Clear();
  return kept;
}

void WriteList(TStringList& list, ByteSink& output, const LineSortSettings& settings) {
  if (settings.unique) list = FirstOfEachKey(list, settings.key);
  if (output.Descriptor() >= 0) {
    WriteStrings(list, settings.terminator, output.Descriptor(), output.Description());
    return;
  }
  LineWriter writer(output, settings.terminator, StreamBufferBytes(settings));
  for (int32_t i = 0; i < list.Count(); ++i) writer.Put(list.Get(i).View());
  writer.Flush();
}

// What the strings of these files would take in memory, guessed from the lines of samples at their
// start, middle and end.
uint64_t GuessedFootprint(const std::vector<std::string>& paths, char terminator) {
  uint64_t total = 0;
  std::vector<char> sample(kSampleBytes);
  for (const std::string& path : paths) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
      if (fd >= 0) close(fd);
      continue;  // the reading reports it
    }
    const auto size = static_cast<uint64_t>(status.st_size);
    uint64_t sampled = 0;
    uint64_t ends = 0;
    for (const uint64_t at : {uint64_t{0}, size / 2, size > kSampleBytes ? size - kSampleBytes : 0}) {
      const ssize_t got = pread(fd, sample.data(), sample.size(), static_cast<off_t>(at));
      if (got <= 0) continue;
      sampled += static_cast<uint64_t>(got);
      ends += static_cast<uint64_t>(std::count(sample.data(), sample.data() + got, terminator));
    }
    close(fd);
    const uint64_t lines = sampled == 0 ? 1 : size / sampled * (ends + 1) + ends + 1;
    total += lines * LineFootprint(size / lines);
  }
  return total;
}

// Every input a regular file, and their lines within the budget: read whole, by several threads.
std::optional<std::vector<std::string>> FilesThatFit(std::span<LineSource* const> inputs,
                                                     const LineSortSettings& settings) {
  std::vector<std::string> paths;
  for (LineSource* input : inputs) {
    std::optional<std::string> path = input->RegularFilePath();
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  if (GuessedFootprint(paths, settings.terminator) > settings.memoryBudget) return std::nullopt;
  return paths;
}

unsigned OpenFiles() {
  unsigned count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 3;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

unsigned FilesPerMerge(const LineSortSettings& settings) {
  if (settings.mostFilesPerMerge > 0) return std::max(settings.mostFilesPerMerge, 2u);
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMostFilesPerMerge;
  const uint64_t taken = uint64_t{OpenFiles()} + kReservedFiles;
  const uint64_t free = limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
  return static_cast<unsigned>(std::clamp<uint64_t>(free, 2, kMostFilesPerMerge));
}

// One reader per input, in a tree of losers: each inner node holds the input that lost the match
// there, the root the winner, so that replacing the winner's line replays one path of matches.
class MergeTree {
 public:
  MergeTree(std::span<LineSource* const> inputs, const LineSortSettings& settings, size_t bufferBytes)
      : key_(settings.key), heads_(inputs.size()), live_(inputs.size()), tree_(inputs.size()) {
    for (LineSource* input : inputs)
      readers_.push_back(std::make_unique<LineReader>(*input, settings.terminator, bufferBytes));
    for (size_t i = 0; i < readers_.size(); ++i) live_[i] = readers_[i]->Next(heads_[i]);
    tree_[0] = Build(1);
  }

  // The next line in order, valid until Pop; false once every input has ended.
  bool Top(std::string_view& line) const {
    if (!live_[tree_[0]]) return false;
    line = heads_[tree_[0]];
    return true;
  }

  void Pop() {
    size_t winner = tree_[0];
    live_[winner] = readers_[winner]->Next(heads_[winner]);
    for (size_t node = (winner + Size()) / 2; node > 0; node /= 2) {
      if (Before(tree_[node], winner)) std::swap(tree_[node], winner);
    }
    tree_[0] = winner;
  }

 private:
  size_t Size() const { return readers_.size(); }

  // Whether input a's line comes out before input b's: by key, then by input order.
  bool Before(size_t a, size_t b) const {
    if (!live_[a] || !live_[b]) return live_[a] && !live_[b];
    const int order = key_.Compare(heads_[a], heads_[b]);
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

  const KeyRule& key_;
  std::vector<std::unique_ptr<LineReader>> readers_;
  std::vector<std::string_view> heads_;
  std::vector<char> live_;
  std::vector<size_t> tree_;
};

void MergeStreams(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings,
                  size_t bufferBytes) {
  if (inputs.empty()) return;
  MergeTree tree(inputs, settings, bufferBytes);
  LineWriter writer(output, settings.terminator, StreamBufferBytes(settings));
  std::string previous;
  bool first = true;
  std::string_view line;
  while (tree.Top(line)) {
    if (!settings.unique) {
      writer.Put(line);
    } else if (first || !SameKey(previous, line, settings.key)) {
      writer.Put(line);
      previous.assign(line);
      first = false;
    }
    tree.Pop();
  }
  writer.Flush();
}

// A run's file, written whole or reported with its name.
class RunOutput {
 public:
  RunOutput(TemporaryRuns& runs, size_t run) : description_(runs.Described(run)) {
    fd_ = open(runs.Path(run).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    sink_ = std::make_unique<DescriptorSink>(fd_, description_);
  }
  ~RunOutput() {
    if (fd_ >= 0) close(fd_);
  }
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;
  ByteSink& Sink() { return *sink_; }
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(errno);
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw FileWriteError("erreur d'écriture sur " + description_ + " : " + SystemErrorText(error));
  }
  std::string description_;
  int fd_ = -1;
  std::unique_ptr<DescriptorSink> sink_;
};

// The whole of an input in a run of its own, for an input that is also the output: the output's first
// write would otherwise empty it before its lines are read.
size_t CopyToRun(LineSource& input, TemporaryRuns& runs, const LineSortSettings& settings) {
  const size_t run = runs.Create();
  RunOutput file(runs, run);
  std::vector<char> buffer(StreamBufferBytes(settings));
  for (size_t got; (got = input.Read(buffer.data(), buffer.size())) > 0;)
    file.Sink().Write(buffer.data(), got);
  input.Release();
  file.Close();
  return run;
}

// The sources of one merge pass, each perhaps a run whose file goes once it is merged.
struct MergeSource {
  LineSource* source;
  std::optional<size_t> run;
};

class Merger {
 public:
  Merger(const LineSortSettings& settings, TemporaryRuns& runs)
      : settings_(settings),
        runs_(runs),
        filesPerMerge_(FilesPerMerge(settings)),
        bufferBytes_(std::clamp<uint64_t>(settings.memoryBudget / (filesPerMerge_ + 2),
                                          kLeastMergeBufferBytes, kMostMergeBufferBytes)) {}

  void MergeRun(size_t run) { level_.push_back({Own(run), run}); }
  void MergeInput(LineSource* input) { level_.push_back({input, std::nullopt}); }

  // Merges in passes of at most filesPerMerge_ files, groups of neighbours each time, so that ties
  // keep their input order; the last pass writes to output.
  void Finish(ByteSink& output) {
    while (level_.size() > filesPerMerge_) {
      std::vector<MergeSource> next;
      for (size_t start = 0; start < level_.size(); start += filesPerMerge_) {
        const size_t end = std::min(level_.size(), start + filesPerMerge_);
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
      level_ = std::move(next);
    }
    Merge(level_, output);
  }

 private:
  LineSource* Own(size_t run) {
    owned_.push_back(std::make_unique<FileSource>(runs_.Path(run)));
    return owned_.back().get();
  }

  void Merge(std::span<const MergeSource> group, ByteSink& output) {
    std::vector<LineSource*> sources;
    for (const MergeSource& s : group) sources.push_back(s.source);
    MergeStreams(sources, output, settings_, bufferBytes_);
    for (const MergeSource& s : group) {
      if (s.run) runs_.Remove(*s.run);
    }
  }

  const LineSortSettings& settings_;
  TemporaryRuns& runs_;
  const unsigned filesPerMerge_;
  const size_t bufferBytes_;
  std::vector<MergeSource> level_;
  std::vector<std::unique_ptr<FileSource>> owned_;
};

// Lines gathered into a list until the budget is reached, then sorted and written as a run.
class RunMaker {
 public:
  RunMaker(const LineSortSettings& settings, TemporaryRuns& runs)
      : settings_(settings),
        runs_(runs),
        // What the input and output buffers leave, or half the budget when they would take more.
        budget_(settings.memoryBudget -
                std::min<uint64_t>(2 * StreamBufferBytes(settings), settings.memoryBudget / 2)) {}

  void Take(std::string_view line) {
    const uint64_t cost = LineFootprint(line.size());
    if (list_.Count() > 0 && (used_ + cost > budget_ || list_.Count() == kMostLinesPerRun)) WriteRun();
    if (line.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw InputError("ligne trop longue (plus de 2147483647 octets)");
    list_.Add(AnsiString(line));
    used_ += cost;
    longest_ = std::max(longest_, static_cast<int32_t>(line.size()));
    hasNul_ = hasNul_ || HasNul(line);
  }

  // Everything in one run goes straight to output; otherwise the runs are merged there.
  void Finish(ByteSink& output) {
    if (written_.empty()) {
      SortInMemory(list_, longest_, hasNul_, settings_);
      WriteList(list_, output, settings_);
      return;
    }
    if (list_.Count() > 0) WriteRun();
    Merger merger(settings_, runs_);
    for (const size_t run : written_) merger.MergeRun(run);
    merger.Finish(output);
  }

 private:
  void WriteRun() {
    SortInMemory(list_, longest_, hasNul_, settings_);
    const size_t run = runs_.Create();
    RunOutput file(runs_, run);
    LineWriter writer(file.Sink(), settings_.terminator, StreamBufferBytes(settings_));
    // Each string is released once written, while its memory is still in the cache; the strings
    // ahead are asked for early, since the sorted order leaves them scattered.
    const int32_t count = list_.Count();
    AnsiString previous;
    for (int32_t i = 0; i < count; ++i) {
      if (i + kPrefetchDistance < count) list_.Get(i + kPrefetchDistance).Prefetch();
      AnsiString line = list_.Take(i);
      if (!settings_.unique || i == 0 || !SameKey(previous.View(), line.View(), settings_.key))
        writer.Put(line.View());
      previous = std::move(line);
    }
    writer.Flush();
    file.Close();
    written_.push_back(run);
    list_.Clear();
    used_ = 0;
    longest_ = 0;
    hasNul_ = false;
  }

  const LineSortSettings& settings_;
  TemporaryRuns& runs_;
  const uint64_t budget_;
  TStringList list_;
  uint64_t used_ = 0;
  int32_t longest_ = 0;
  bool hasNul_ = false;
  std::vector<size_t> written_;
};

}  // namespace

void SortLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings) {
  if (const auto paths = FilesThatFit(inputs, settings)) {
    static std::vector<InputStrings*>* const kept = new std::vector<InputStrings*>;
    std::unique_ptr<InputStrings> owned = std::make_unique<InputStrings>();
    InputStrings& input = *owned;
    if (settings.releaseAtExit) kept->push_back(owned.release());
    ReadStrings(*paths, settings.terminator, input);
    SortInMemory(input.list, input.longest, input.hasNul, settings);
    WriteList(input.list, output, settings);
    return;
  }
  TemporaryRuns runs(settings.temporaryDirectories);
  RunMaker maker(settings, runs);
  for (LineSource* input : inputs) {
    LineReader reader(*input, settings.terminator, StreamBufferBytes(settings));
    for (std::string_view line; reader.Next(line);) maker.Take(line);
  }
  maker.Finish(output);
}

void MergeLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings) {
  TemporaryRuns runs(settings.temporaryDirectories);
  Merger merger(settings, runs);
  const std::optional<FileIdentity> written = output.Identity();
  for (LineSource* input : inputs) {
    if (written && input->Identity() == written)
      merger.MergeRun(CopyToRun(*input, runs, settings));
    else
      merger.MergeInput(input);
  }
  merger.Finish(output);
}

std::optional<Disorder> FindDisorder(LineSource& input, const LineSortSettings& settings) {
  LineReader reader(input, settings.terminator, kMostBufferBytes);
  std::string previous;
  uint64_t number = 0;
  for (std::string_view line; reader.Next(line);) {
    ++number;
    if (number > 1) {
      const int order = settings.key.Compare(previous, line);
      if (order > 0 || (settings.unique && order == 0)) return Disorder{number, std::string(line)};
    }
    previous.assign(line);
  }
  return std::nullopt;
}

std::optional<uint64_t> ParseMemorySize(std::string_view text) {
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<size_t>(text.data() + text.size() - end));
  if (suffix.size() > 1) return std::nullopt;
  const char unit = suffix.empty() ? 'K' : suffix.front() == 'k' ? 'K' : suffix.front();
  if (unit == '%') {
    if (number > 100) return std::nullopt;
    const auto physical =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return physical / 100 * number;
  }
  static constexpr std::string_view kUnits = "bKMGTPEZY";
  const size_t power = kUnits.find(unit);
  if (power == std::string_view::npos) return std::nullopt;
  uint64_t bytes = number;
  for (size_t k = 0; k < power; ++k) {
    if (bytes > std::numeric_limits<uint64_t>::max() / 1024) return std::numeric_limits<uint64_t>::max();
    bytes *= 1024;
  }
  return bytes;
}

uint64_t DefaultMemoryBudget() { return AvailableMemoryBytes() / 4 * 3; }

}  // namespace ombrelis
