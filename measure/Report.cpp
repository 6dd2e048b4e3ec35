/*
 * Formats numbers, durations, sizes and ratios as French text, quotes CSV fields and completes
 * report files. The numeric texts all go through FrenchNumber. A DurationFormat is chosen first
 * and passed to FrenchDuration separately, so that several durations can share one unit and
 * precision.
 */
#include "measure/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "data/LineOutput.h"

namespace ombrelis {

std::string FrenchNumber(double value, int decimals) {
  char text[64];
  // The sign is left out here and added at the end, so that the grouping below counts digits
  // alone.
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
  std::string plain = text;
  const size_t point = plain.find('.');
  const std::string whole = plain.substr(0, point);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A space goes wherever a multiple of three digits remains: "1234567" gets one before the 2
    // and one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ' ';
    grouped += whole[i];
  }
  if (point != std::string::npos) grouped += ',' + plain.substr(point + 1);
  // The rounded text decides on the sign: -0.004 with two decimals gives "0,00", without a minus.
  return (value < 0 && std::stod(plain) != 0 ? "-" : "") + grouped;
}

namespace {

constexpr DurationFormat kUnits[] = {{"ns", 1, 0}, {"µs", 1e3, 0}, {"ms", 1e6, 0}, {"s", 1e9, 0}};
// The decimals that leave a value of [1, 10) with digits significant ones.
int DecimalsFor(double value, int digits) {
  // The value must be above zero. For 0.28 and two digits, the floor of the logarithm is -1, which
  // gives two decimals; 450 gives -1, which the caller raises to 0.
  return digits - 1 - static_cast<int>(std::floor(std::log10(value)));
}

}  // namespace

DurationFormat DurationFormatFor(double nanoseconds, std::optional<double> uncertainty) {
  size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && std::fabs(nanoseconds) >= kUnits[unit + 1].nanoseconds) ++unit;
  DurationFormat format = kUnits[unit];
  // The power of ten of the unit is the number of decimals that reaches one nanosecond: 3 for µs,
  // 0 for ns.
  const int mostDecimals = static_cast<int>(std::lround(std::log10(format.nanoseconds)));
  const bool measured = uncertainty && *uncertainty > 0;
  const double reference = measured ? *uncertainty : std::fabs(nanoseconds);
  if (reference > 0) {
    // A median of 11234 ns with a deviation of 280 ns is written in µs; the deviation is then
    // 0.28, so two decimals give "11,23 µs".
    format.decimals = DecimalsFor(reference / format.nanoseconds, measured ? 2 : 3);
    format.decimals = std::clamp(format.decimals, 0, mostDecimals);
  }
  return format;
}

std::string FrenchDuration(double nanoseconds, const DurationFormat& format) {
  return FrenchNumber(nanoseconds / format.nanoseconds, format.decimals) + " " + format.unit;
}

DurationFormat SeriesFormat(const Summary& summary) {
  return DurationFormatFor(summary.median, summary.standardDeviation);
}

std::string FrenchMegabytes(double bytes) { return FrenchNumber(bytes / 1e6, 1) + " Mo"; }

std::string RatioText(const Ratio& ratio) {
  std::string text = FrenchNumber(ratio.value, 2);
  if (ratio.uncertainty) text += " ± " + FrenchNumber(*ratio.uncertainty, 2);
  return text;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

FileReplacement ReportReplacement(const std::string& file) {
  try {
    return FileReplacement(file);
  } catch (const FileWriteError& error) {
    throw OutputError(error.Message());
  }
}

void CompleteReport(FileReplacement& replacement, std::string_view bytes) {
  try {
    replacement.Write(bytes);
    replacement.Commit();
  } catch (const FileWriteError& error) {
    throw OutputError(error.Message());
  }
}

void OutputFile::Close() { CompleteReport(replacement_, text_.view()); }

}  // namespace ombrelis
