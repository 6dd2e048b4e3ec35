/*
 * Scans the process's status lines for one label and turns its kilobytes into bytes.
 */
#include "testsupport/ProcessStatus.h"

#include <fstream>
#include <string>

namespace ombrelis {

uint64_t ProcessStatusBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  const std::string label = std::string(field) + ':';
  std::string line;
  while (std::getline(status, line)) {
    // stoull skips the blanks before the number and stops at the unit, so 12 kB gives 12288.
    if (line.starts_with(label)) return std::stoull(line.substr(label.size())) * 1024;
  }
  return 0;
}

}  // namespace ombrelis
