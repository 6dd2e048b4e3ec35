#pragma once
// What the measuring commands print and save: French numbers for people, plain ones for files, and a
// description of the machine and the build that made the measurement.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "data/FileReplacement.h"

namespace ombrelis {

// A number as French text: decimal comma, digits grouped by three with spaces ("1 234,5").
std::string FrenchNumber(double value, int decimals);
// Milliseconds from nanoseconds, with three decimals: "12,345 ms".
std::string FrenchMilliseconds(double nanoseconds);
// Megabytes (millions of bytes), with one decimal: "250,3 Mo".
std::string FrenchMegabytes(double bytes);

struct MachineDescription {
  std::string cpu;  // the model name the system reports
  unsigned cores;   // processors available to this process
  std::string compiler;
  std::string buildType;
};

MachineDescription DescribeMachine();

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// A report file, written only once it is whole: the target is checked at once, so that a file that
// cannot be written is refused before any measurement, and a run that fails or is stopped leaves the
// previous file as it was. Close writes it as FileReplacement does (a plain file replaced whole) and
// reports a failed write.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name) : replacement_(name) {}
  std::ostream& Stream() { return text_; }
  void Close();

 private:
  FileReplacement replacement_;
  std::ostringstream text_;
};

}  // namespace ombrelis
