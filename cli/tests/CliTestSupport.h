#pragma once
// What the tests of the command-line tool share: a fresh folder for each test, a way to run the real
// executable with arguments, standard input and environment, and readers of what it writes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "system/Version.h"
#include "testsupport/TestFolders.h"

extern char** environ;

namespace ombrelis::cli_testing {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Where a program's standard output goes.
enum class Output {
  File,        // a file the test reads back
  FullDevice,  // /dev/full: every write fails for want of space
  Closed,      // no descriptor at all
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Runs a program with arguments, input as standard input and extra environment entries; its
  // standard output goes to a file unless told otherwise.
  Outcome Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& input = "", const std::vector<std::string>& environment = {},
              Output output = Output::File) const {
    const fs::path in = Path("stdin"), out = Path("stdout"), err = Path("stderr");
    WriteFile(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    switch (output) {
      case Output::File:
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      case Output::FullDevice: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
      case Output::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) return outcome;
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (output == Output::File) outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    return outcome;
  }

  Outcome Cli(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::vector<std::string>& environment = {}) const {
    return Run(OMBRELIS_CLI, arguments, input, environment);
  }

  fs::path dir_;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  return fields;
}

inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

inline bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789.e+-") == std::string::npos;
}

inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What the testing build's "announced" sort writes to standard error each time it runs.
inline const char* const kAnnouncement = "tri annoncé";

// A case of a command that must fail: its status and its one line of error.
struct ErrorCase {
  std::vector<std::string> arguments;
  int status;
  std::string message;  // part of the one line on standard error
};

inline bool FolderIsEmpty(const fs::path& dir) { return fs::is_empty(dir); }

// Every name in the folder but the test's own standard streams.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "stdin" && name != "stdout" && name != "stderr") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ombrelis::cli_testing
