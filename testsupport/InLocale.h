#pragma once
// Tests run once in each locale of their parameter, with the whole C library's locale set to it
// for the test and back to C after; a locale that is not installed skips the test.

#include <algorithm>
#include <cctype>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace ombrelis {

class InLocaleTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_ALL, GetParam()) == nullptr) GTEST_SKIP() << GetParam() << " is not installed";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// The locale's name as a test's name takes it: letters and digits, the rest as underscores.
inline std::string LocaleTestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

}  // namespace ombrelis
