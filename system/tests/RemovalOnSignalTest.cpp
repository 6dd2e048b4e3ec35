/*
 * Checks what a stop signal leaves on disk: a forked child registers a path and raises the signal
 * on itself, then the parent reads the wait status and looks at the files. Handlers and
 * registrations belong to the whole process, and the parent registers nothing, so each child
 * installs its handlers afresh.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "system/RemovalOnSignal.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {

namespace fs = std::filesystem;

// Runs body in a child process, which then raises signal; returns the signal that ended the child.
template <typename Body>
int SignalEnding(int signal, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    raise(signal);
    // Reached only if the signal did not end the child; SignalEnding then returns 0, which equals
    // no signal.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(RemovalOnSignalTest, EachStopSignalRemovesTheFolderOfNumberedFilesAndStillEndsTheProcess) {
  for (const int signal : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
    const fs::path dir = FreshTestFolder(std::to_string(signal));
    const int ending = SignalEnding(signal, [&] {
      // Static, because the signal is raised after body has returned: a plain local would have
      // forgotten the path by then.
      static RemovalOnSignal removal(dir, RemovalOnSignal::Kind::DirectoryOfNumberedFiles);
      // Twelve files bring in the two-digit names 10 and 11; a single file left over would make
      // the rmdir fail.
      for (int n = 0; n < 12; ++n) std::ofstream(dir / std::to_string(n)) << n;
      removal.NumberedFiles(12);
    });
    EXPECT_EQ(ending, signal);
    EXPECT_FALSE(fs::exists(dir)) << signal;
    fs::remove_all(dir);
  }
}

TEST(RemovalOnSignalTest, AForgottenPathIsLeftInPlace) {
  const fs::path dir = FreshTestFolder();
  const fs::path file = dir / "kept";
  const int ending = SignalEnding(SIGTERM, [&] {
    std::ofstream(file) << "kept";
    { RemovalOnSignal removal(file, RemovalOnSignal::Kind::File); }
    // Takes the slot just freed, so the handler has a live path to work on, though not the kept
    // file's.
    static RemovalOnSignal other(dir / "other", RemovalOnSignal::Kind::File);
  });
  EXPECT_EQ(ending, SIGTERM);
  EXPECT_TRUE(fs::exists(file));
  fs::remove_all(dir);
}

TEST(RemovalOnSignalTest, AnIgnoredSignalStaysIgnored) {
  const fs::path dir = FreshTestFolder();
  const fs::path file = dir / "kept";
  const pid_t child = fork();
  if (child == 0) {
    // Has to come before the first registration, which looks at each signal's disposition once and
    // skips the ignored ones.
    signal(SIGHUP, SIG_IGN);
    std::ofstream(file) << "kept";
    RemovalOnSignal removal(file, RemovalOnSignal::Kind::File);
    raise(SIGHUP);
    _exit(7);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(fs::exists(file));
  fs::remove_all(dir);
}

}  // namespace
