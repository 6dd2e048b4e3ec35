// The sort command's reading and writing of lines against `cat FILE > OUT` on the same bytes, side
// by side in one run: a file of 1,000,000 lines of 250 letters, read from the page cache and written
// to a new file beside it. The files go to OMBRELIS_BENCH_DIR, or the current directory, so that
// the output lands on the disk being measured.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "data/RandomStrings.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCount = 1'000'000;
constexpr int32_t kLength = 250;
constexpr size_t kCatBufferBytes = 128 << 10;  // what cat reads and writes at a time

fs::path Directory() {
  const char* chosen = std::getenv("OMBRELIS_BENCH_DIR");
  return chosen ? fs::path(chosen) : fs::current_path();
}

const std::string& InputFile() {
  static const std::string path = [] {
    const std::string file = (Directory() / "ombrelis-bench-lines.txt").string();
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    WriteStrings(*NewRandomStringList(kCount, kLength, 7), '\n', fd);
    close(fd);
    return file;
  }();
  return path;
}

const std::string& OutputFile() {
  static const std::string path = (Directory() / "ombrelis-bench-output.txt").string();
  return path;
}

// A new, empty output file, as the shell's "> OUT" gives.
int NewOutput() {
  unlink(OutputFile().c_str());
  const int fd = open(OutputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  return fd;
}

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCount * (kLength + 1));
}

void BM_Cat(benchmark::State& state) {
  const auto buffer = std::make_unique<char[]>(kCatBufferBytes);
  for (auto _ : state) {
    state.PauseTiming();
    const int out = NewOutput();
    state.ResumeTiming();
    const int in = open(InputFile().c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t got; (got = read(in, buffer.get(), kCatBufferBytes)) > 0;) {
      if (write(out, buffer.get(), static_cast<size_t>(got)) != got) std::abort();
    }
    close(in);
    close(out);
  }
  CountBytes(state);
}

void BM_ReadStrings(benchmark::State& state) {
  for (auto _ : state) {
    auto input = std::make_unique<InputStrings>();
    ReadStrings({InputFile()}, '\n', *input);
    state.PauseTiming();
    if (input->list.Count() != kCount) std::abort();
    input.reset();
    state.ResumeTiming();
  }
  CountBytes(state);
}

void WriteTo(benchmark::State& state, bool toDevNull) {
  InputStrings input;
  ReadStrings({InputFile()}, '\n', input);
  for (auto _ : state) {
    state.PauseTiming();
    const int out = toDevNull ? open("/dev/null", O_WRONLY | O_CLOEXEC) : NewOutput();
    state.ResumeTiming();
    WriteStrings(input.list, '\n', out, "la sortie", static_cast<unsigned>(state.range(0)));
    close(out);
  }
  CountBytes(state);
}

void BM_WriteStringsToFile(benchmark::State& state) { WriteTo(state, false); }
void BM_WriteStringsToDevNull(benchmark::State& state) { WriteTo(state, true); }

// Threads 0: as many as the processors the process may use.
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadStrings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WriteStringsToFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WriteStringsToDevNull)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
