#pragma once
// What the measuring commands print and save: French numbers for people, plain ones for files, and a
// description of the machine and the build that made the measurement.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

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

// A file opened for writing at once, so that a name that cannot be written is refused before any
// measurement; Close reports a failed write.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  std::ofstream& Stream() { return stream_; }
  void Close();

 private:
  std::string name_;
  std::ofstream stream_;
};

}  // namespace ombrelis
