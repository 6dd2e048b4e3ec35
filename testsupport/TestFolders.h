#pragma once
// Folders of files for tests that read and write them.

#include <filesystem>
#include <string_view>

namespace ombrelis {

// A new, empty folder for the running test (and the part of it named, if any) under the system's
// temporary folder. Its name holds the test's and this process's number, so that runs of the same
// test by other builds and checkouts on the machine never share one.
std::filesystem::path FreshTestFolder(std::string_view part = {});

}  // namespace ombrelis
