#pragma once
// The measured times of several algorithms side by side, as people read them: the ratio of two
// medians with its uncertainty, and a whole Markdown report.

#include <string>
#include <string_view>
#include <vector>

#include "measure/Report.h"
#include "measure/Statistics.h"

namespace ombrelis {

struct TimeSeries {
  std::string name;  // the algorithm's, as --algorithm names it
  std::vector<double> nanoseconds;
};

// "2,56 ± 0,28", or "2,56" when the uncertainty is unknown.
std::string RatioText(const Ratio& ratio);

// A Markdown document: the title as a heading, the description of what was measured, then a table of
// every series (mean ± σ, median, min … max, outliers, the ratio of its median to the fastest
// median), a warning for each noisy series, how the statistics are made, and the machine.
std::string MarkdownReport(std::string_view title, std::string_view description,
                           const std::vector<TimeSeries>& series, const MachineDescription& machine);

}  // namespace ombrelis
