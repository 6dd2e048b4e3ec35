// The benchmarks measure the programs' sorts as the programs run them, on a huge-page heap.
#include <benchmark/benchmark.h>

#include "system/HugePageHeap.h"

using namespace ombrelis;

int main(int argc, char** argv) {
  RestartWithHugePageHeap(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
