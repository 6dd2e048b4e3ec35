#pragma once
// What the key tests share: options read from (name, value) pairs, and a locale in force for the
// length of one test.
#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "keys/KeyOptions.h"

namespace ombrelis::testing {

using Options = std::vector<std::pair<std::string, std::string>>;

inline KeyList ReadOptions(const Options& options) {
  KeyOptionsReader reader;
  for (const auto& [name, value] : options) {
    if (!reader.Option(name, value)) ADD_FAILURE() << "not a key option: " << name;
  }
  return reader.Finish();
}

// Puts a locale in force (all categories) and restores the C locale after.
class InLocale {
 public:
  explicit InLocale(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~InLocale() { std::setlocale(LC_ALL, "C"); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace ombrelis::testing
