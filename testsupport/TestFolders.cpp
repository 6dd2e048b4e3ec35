/*
 * Names a folder after the running test, an optional part and the process number, then clears and
 * creates it.
 */
#include "testsupport/TestFolders.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace ombrelis {

std::filesystem::path FreshTestFolder(std::string_view part) {
  // Null when no test is running, so call this only from within one.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "ombrelis";
  for (std::string_view word :
       {std::string_view(test->test_suite_name()), std::string_view(test->name()), part}) {
    if (!word.empty()) name.append("-").append(word);
  }
  name.append("-").append(std::to_string(getpid()));
  // Parameterised tests have slashes in their names.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
  // Process numbers are reused, so an earlier run may have left this folder behind.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace ombrelis
