#pragma once
// The reports of a measurement, one class per format, each writing a whole result to a stream. A
// command picks the formats asked for; each reporter prints every part of the result its format
// carries, so that a part added to the result reaches every report through its reporters alone.

#include <ostream>
#include <string>
#include <utility>

#include "measure/Results.h"

namespace ombrelis {

class BenchReporter {
 public:
  virtual ~BenchReporter() = default;
  virtual void Report(const BenchResult& result, std::ostream& out) const = 0;
};

// Every run, the settings, the statistics, the comparison of medians and the context (the machine,
// the build, the run's moments and load, each algorithm's threads), for programs.
class JsonBenchReporter final : public BenchReporter {
 public:
  void Report(const BenchResult& result, std::ostream& out) const override;
};

// One line per run and per algorithm, each with the settings and the context.
class CsvBenchReporter final : public BenchReporter {
 public:
  void Report(const BenchResult& result, std::ostream& out) const override;
};

// For people: the title as a heading, the result's description, a table of every algorithm
// (mean ± σ, median, min … max, outliers, the ratio of its median to the fastest median), a warning
// for each noisy one, how the statistics are made, and the run's conditions.
class MarkdownBenchReporter final : public BenchReporter {
 public:
  explicit MarkdownBenchReporter(std::string title) : title_(std::move(title)) {}
  void Report(const BenchResult& result, std::ostream& out) const override;

 private:
  std::string title_;
};

class SweepReporter {
 public:
  virtual ~SweepReporter() = default;
  virtual void Report(const SweepResult& result, std::ostream& out) const = 0;
};

// One line per algorithm and point: its median, its spread (min, max, MAD), the time per string,
// the settings and the context.
class CsvSweepReporter final : public SweepReporter {
 public:
  void Report(const SweepResult& result, std::ostream& out) const override;
};

// Every run of every point, with its statistics, the settings and the context, for programs.
class JsonSweepReporter final : public SweepReporter {
 public:
  void Report(const SweepResult& result, std::ostream& out) const override;
};

// For people: the title, the description, a table of each algorithm's points (median, min … max,
// MAD, time per string) and the context.
class MarkdownSweepReporter final : public SweepReporter {
 public:
  explicit MarkdownSweepReporter(std::string title) : title_(std::move(title)) {}
  void Report(const SweepResult& result, std::ostream& out) const override;

 private:
  std::string title_;
};

}  // namespace ombrelis
