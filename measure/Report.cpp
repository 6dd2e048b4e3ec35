#include "measure/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "data/LineOutput.h"
#include "system/Version.h"

namespace ombrelis {

std::string FrenchNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
  std::string plain = text;
  const size_t point = plain.find('.');
  const std::string whole = plain.substr(0, point);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ' ';
    grouped += whole[i];
  }
  if (point != std::string::npos) grouped += ',' + plain.substr(point + 1);
  return (value < 0 && std::stod(plain) != 0 ? "-" : "") + grouped;
}

std::string FrenchMilliseconds(double nanoseconds) { return FrenchNumber(nanoseconds / 1e6, 3) + " ms"; }

std::string FrenchMegabytes(double bytes) { return FrenchNumber(bytes / 1e6, 1) + " Mo"; }

std::string RatioText(const Ratio& ratio) {
  std::string text = FrenchNumber(ratio.value, 2);
  if (ratio.uncertainty) text += " ± " + FrenchNumber(*ratio.uncertainty, 2);
  return text;
}

namespace {

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.starts_with("model name")) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "inconnu";
}

std::string Compiler() {
#if defined(__clang__)
  return "Clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return __VERSION__;
#endif
}

}  // namespace

MachineDescription DescribeMachine() {
  return {CpuModel(), std::max(1u, std::thread::hardware_concurrency()), Compiler(), kBuildType};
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
