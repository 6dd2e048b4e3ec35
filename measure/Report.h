#pragma once
// What the measuring commands print and save: French numbers for people, plain ones for files, and
// the files of the reports.

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "data/FileReplacement.h"
#include "measure/Statistics.h"

namespace ombrelis {

// A number as French text: decimal comma, digits grouped by three with spaces ("1 234,5").
std::string FrenchNumber(double value, int decimals);
// How a duration is written: in which unit, with how many decimals.
struct DurationFormat {
  const char* unit;    // "ns", "µs", "ms" or "s"
  double nanoseconds;  // in one unit
  int decimals;
};
// The unit that suits a duration, ns below a microsecond, µs below a millisecond, ms below a second,
// s beyond, with the decimals that show two significant digits of its uncertainty (its standard
// deviation, say) and no more than the clock's nanoseconds; without an uncertainty, or with none
// measurable, three significant digits of the duration itself.
DurationFormat DurationFormatFor(double nanoseconds, std::optional<double> uncertainty);
// "11,2 µs": a duration in nanoseconds, written in a format.
std::string FrenchDuration(double nanoseconds, const DurationFormat& format);
// The format of a series of times: the unit of its median, the digits of its standard deviation.
DurationFormat SeriesFormat(const Summary& summary);
// Megabytes (millions of bytes), with one decimal: "250,3 Mo".
std::string FrenchMegabytes(double bytes);
// "2,56 ± 0,28", or "2,56" when the uncertainty is unknown.
std::string RatioText(const Ratio& ratio);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// A report file that cannot be made or written is output that cannot be written, as a full standard
// output is: these raise OutputError (with FileReplacement's message) where FileReplacement raises
// FileWriteError.
FileReplacement ReportReplacement(const std::string& file);
// Writes the bytes after what the replacement holds and puts it in the target's place.
void CompleteReport(FileReplacement& replacement, std::string_view bytes);

// A report file, written only once it is whole: the target is checked at once, so that a file that
// cannot be written is refused before any measurement, and a run that fails or is stopped leaves the
// previous file as it was. Close writes it as FileReplacement does (a plain file replaced whole) and
// reports a failed write.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name) : replacement_(ReportReplacement(name)) {}
  std::ostream& Stream() { return text_; }
  void Close();

 private:
  FileReplacement replacement_;
  std::ostringstream text_;
};

}  // namespace ombrelis
