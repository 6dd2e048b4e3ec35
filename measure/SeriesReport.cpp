/*
 * Renders measured series as a Markdown report, leaving the calculations to the statistics
 * functions and the number style to FrenchNumber and its relatives. MarkdownReport writes the
 * heading, the table, the noise warnings, the method and the machine in that order. Without any
 * series the table is skipped and the rest still appears.
 */
#include "measure/SeriesReport.h"

#include <algorithm>
#include <sstream>

namespace ombrelis {

std::string RatioText(const Ratio& ratio) {
  std::string text = FrenchNumber(ratio.value, 2);
  if (ratio.uncertainty) text += " ± " + FrenchNumber(*ratio.uncertainty, 2);
  return text;
}

namespace {

// How the statistics are made, for the reader of a report.
constexpr const char* kStatisticsMethod =
    "valeurs aberrantes : score z modifié |0,6745 (x − médiane) / MAD| au-delà de 3,5 ; incertitude d'un "
    "rapport de médianes : un écart type, propagé depuis celles des deux médianes (1,2533 × 1,4826 × "
    "MAD / √n chacune)";

// Needs at least one series, which MarkdownReport checks before it asks for the table. On equal
// medians the earliest series wins.
const TimeSeries& Fastest(const std::vector<TimeSeries>& series) {
  return *std::min_element(series.begin(), series.end(), [](const TimeSeries& a, const TimeSeries& b) {
    return Median(a.nanoseconds) < Median(b.nanoseconds);
  });
}

void WriteTable(std::ostream& out, const std::vector<TimeSeries>& series) {
  out << "| algorithme | moyenne ± σ | médiane | min … max | valeurs aberrantes | médiane / la plus rapide "
         "|\n"
      << "|---|---:|---:|---:|---:|---:|\n";
  const TimeSeries& fastest = Fastest(series);
  for (const TimeSeries& s : series) {
    const Summary summary = Summarize(s.nanoseconds);
    // The fastest row is recognised by its address, not its median, so exactly one row shows a
    // bare "1". Another series with the same positive median goes through RatioOfMedians and shows
    // "1,00", with its uncertainty when known.
    out << "| `" << s.name << "` | " << FrenchMilliseconds(summary.mean) << " ± "
        << FrenchMilliseconds(summary.standardDeviation) << " | " << FrenchMilliseconds(summary.median)
        << " | " << FrenchMilliseconds(summary.minimum) << " … " << FrenchMilliseconds(summary.maximum)
        << " | " << summary.outliers << " sur " << summary.count << " | "
        << (&s == &fastest ? std::string("1") : RatioText(RatioOfMedians(s.nanoseconds, fastest.nanoseconds)))
        << " |\n";
  }
}

}  // namespace

std::string MarkdownReport(std::string_view title, std::string_view description,
                           const std::vector<TimeSeries>& series, const MachineDescription& machine) {
  std::ostringstream out;
  out << "# " << title << "\n\n" << description << "\n\n";
  if (!series.empty()) WriteTable(out, series);
  bool warned = false;
  for (const TimeSeries& s : series) {
    // A blank line precedes only the first warning, to separate the quote block from the table;
    // later ones follow directly and stay in the same block.
    if (const auto warning = NoiseWarning(Summarize(s.nanoseconds))) {
      out << (warned ? "" : "\n") << "> `" << s.name << "` : " << *warning << "\n";
      warned = true;
    }
  }
  out << "\nMéthode : " << kStatisticsMethod << ".\n\n"
      << "Machine : " << machine.cpu << ", " << machine.cores << " processeurs ; " << machine.compiler
      << " ; compilation " << machine.buildType << ".\n";
  return out.str();
}

}  // namespace ombrelis
