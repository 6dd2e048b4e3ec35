#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/FileReplacement.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestFolders.h"

using namespace ombrelis;

namespace {
std::atomic<int> fsyncCalls{0};
}  // namespace

// Counts the flushes to the disk that this program asks for, and makes them.
extern "C" int fsync(int fd) {
  ++fsyncCalls;
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The whole of a file's new contents through a replacement.
void ReplaceFile(const std::string& target, std::string_view bytes) {
  FileReplacement replacement(target);
  replacement.Write(bytes);
  replacement.Commit();
}

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder(); }
  void TearDown() override { fs::remove_all(dir_); }

  // The names in the folder, so that a temporary file left behind shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(FileReplacementTest, CreatesANewFileWithTheUmasksMode) {
  const fs::path target = dir_ / "new.txt";
  const mode_t previous = umask(022);
  ReplaceFile(target, "abc\n");
  umask(previous);
  EXPECT_EQ(Contents(target), "abc\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(FileReplacementTest, ReplacesAnExistingFileAndKeepsItsMode) {
  const fs::path target = dir_ / "old.txt";
  Put(target, "old contents, longer than the new ones\n");
  chmod(target.c_str(), 0640);
  ReplaceFile(target, "new\n");
  EXPECT_EQ(Contents(target), "new\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"old.txt"});
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(FileReplacementTest, TheTargetStaysUntilCommitAndWithoutItIsUntouched) {
  const fs::path target = dir_ / "kept.txt";
  Put(target, "before\n");
  {
    FileReplacement replacement(target);
    replacement.Write("after\n");
    EXPECT_EQ(Contents(target), "before\n");
    EXPECT_EQ(Names().size(), 2u);
  }
  EXPECT_EQ(Contents(target), "before\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.txt"});
}

// A new file is not flushed to the disk, yet it still takes its name only once complete.
TEST_F(FileReplacementTest, ANewTargetAppearsOnlyAtCommitAndWithoutItNotAtAll) {
  const fs::path target = dir_ / "fresh.txt";
  {
    FileReplacement replacement(target);
    replacement.Write("partial\n");
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_TRUE(Names().empty());
  FileReplacement replacement(target);
  replacement.Write("whole\n");
  EXPECT_FALSE(fs::exists(target));
  replacement.Commit();
  EXPECT_EQ(Contents(target), "whole\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"fresh.txt"});
}

// Whether the target exists is known for sure only at the rename: one made by someone else in the
// meantime is replaced as any existing file is, its new contents flushed first.
TEST_F(FileReplacementTest, ATargetThatAppearsBeforeCommitIsReplacedAsAnExistingOne) {
  struct Case {
    const char* name;
    bool appears;
    bool flushed;
  };
  for (const Case c : {Case{"stays-new.txt", false, false}, Case{"appears.txt", true, true}}) {
    const fs::path target = dir_ / c.name;
    FileReplacement replacement(target);
    replacement.Write("new\n");
    if (c.appears) Put(target, "made meanwhile\n");
    const int before = fsyncCalls.load();
    replacement.Commit();
    EXPECT_EQ(fsyncCalls.load() > before, c.flushed) << c.name;
    EXPECT_EQ(Contents(target), "new\n") << c.name;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"appears.txt", "stays-new.txt"}));
}

TEST_F(FileReplacementTest, AMissingFolderIsReportedWithTheName) {
  const fs::path target = dir_ / "missing" / "out.txt";
  try {
    ReplaceFile(target, "x");
    FAIL() << "no error";
  } catch (const FileWriteError& error) {
    EXPECT_EQ(error.Message(),
              "impossible d'écrire « " + target.string() + " » : fichier ou dossier introuvable");
  }
  EXPECT_TRUE(Names().empty());
}

// A file-size limit stands for a full disk: the write fails part way, and the old file must survive.
TEST_F(FileReplacementTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  const fs::path target = dir_ / "full.txt";
  Put(target, "precious\n");
  bool failed = false;
  try {
    const FileSizeLimit limit(4096);
    ReplaceFile(target, std::string(10000, 'x'));
  } catch (const FileWriteError& error) {
    failed = std::string(error.what()).starts_with("impossible d'écrire « " + target.string() + " » : ");
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(Contents(target), "precious\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"full.txt"});
}

TEST_F(FileReplacementTest, ALinkKeepsPointingToTheReplacedFile) {
  const fs::path real = dir_ / "real.txt";
  const fs::path link = dir_ / "link.txt";
  Put(real, "old\n");
  fs::create_symlink(real.filename(), link);
  ReplaceFile(link, "new\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(real), "new\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST_F(FileReplacementTest, ADeviceIsWrittenDirectly) {
  EXPECT_NO_THROW(ReplaceFile("/dev/null", "discarded\n"));
}

// Through /dev/fd, the file behind a descriptor is rewritten in place: the descriptor still leads to
// the new contents, which a rename would have put in another file.
TEST_F(FileReplacementTest, ADescriptorsNameIsWrittenThrough) {
  const fs::path target = dir_ / "behind-descriptor.txt";
  Put(target, "old contents\n");
  const int fd = open(target.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ReplaceFile("/dev/fd/" + std::to_string(fd), "new\n");
  char bytes[16] = {};
  EXPECT_EQ(pread(fd, bytes, sizeof bytes, 0), 4);
  EXPECT_EQ(std::string(bytes), "new\n");
  close(fd);
  EXPECT_EQ(Names(), std::vector<std::string>{"behind-descriptor.txt"});
}

// A child process stopped by SIGTERM while its new file is half written leaves no temporary file, and
// still dies of the signal, as its parent must see.
TEST_F(FileReplacementTest, AStopSignalRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "signalled.txt";
  Put(target, "before\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileReplacement replacement(target);
    replacement.Write("half");
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Contents(target), "before\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"signalled.txt"});
}

// The caller may still be reading the old contents when it makes the replacement: nothing may change
// before the first write, and contents that are empty still replace the old ones at Commit.
TEST_F(FileReplacementTest, NothingChangesBeforeTheFirstWriteAndEmptyContentsStillReplace) {
  const fs::path existing = dir_ / "existing.txt";
  const fs::path missing = dir_ / "missing.txt";
  Put(existing, "old\n");
  FileReplacement ofExisting(existing);
  FileReplacement ofMissing(missing);
  EXPECT_EQ(Contents(existing), "old\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"existing.txt"});
  ofExisting.Commit();
  ofMissing.Commit();
  EXPECT_EQ(Contents(existing), "");
  EXPECT_TRUE(fs::exists(missing));
  EXPECT_EQ(Names(), (std::vector<std::string>{"existing.txt", "missing.txt"}));
}

// What a rename would change, the file keeps: each target is written in place, the same inode with
// its mode and links, and no temporary file is made beside it.
TEST_F(FileReplacementTest, TargetsThatARenameWouldChangeAreWrittenInPlace) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& file)> prepare;  // returns the name given as target
  };
  const Case cases[] = {
      {"second hard link",
       [](const fs::path& file) {
         fs::create_hard_link(file, file.string() + ".link");
         return file;
       }},
      {"symbolic link",
       [](const fs::path& file) {
         fs::create_symlink(file.filename(), file.string() + ".symlink");
         return fs::path(file.string() + ".symlink");
       }},
      {"setuid and setgid file",
       [](const fs::path& file) {
         chmod(file.c_str(), 06755);
         return file;
       }},
      {"sticky folder",
       [](const fs::path& file) {
         chmod(file.parent_path().c_str(), 01777);
         return file;
       }},
      {"name with no room for a longer one",
       [](const fs::path& file) {
         const fs::path longest = file.parent_path() / std::string(NAME_MAX, 'n');
         fs::rename(file, longest);
         return longest;
       }},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir_ / "case";
    fs::create_directory(folder);
    const fs::path file = folder / "file.txt";
    Put(file, "old contents, longer than the new\n");
    const fs::path target = c.prepare(file);
    const fs::path real = fs::canonical(target);
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(stat(real.c_str(), &before), 0) << c.name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    {
      FileReplacement replacement(target);
      replacement.Write("new\n");
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename()), names.end()) << c.name;
      replacement.Commit();
    }
    ASSERT_EQ(stat(real.c_str(), &after), 0) << c.name;
    EXPECT_EQ(Contents(real), "new\n") << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_nlink, before.st_nlink) << c.name;
    EXPECT_EQ(fs::is_symlink(target), std::string_view(c.name) == "symbolic link") << c.name;
    chmod(folder.c_str(), 0755);
    fs::remove_all(folder);
  }
}

// The extended attributes (ACLs among them) stay with the file, which a new one would not carry.
TEST_F(FileReplacementTest, AFileWithExtendedAttributesIsWrittenInPlace) {
  const fs::path target = dir_ / "attributed.txt";
  Put(target, "old\n");
  if (setxattr(target.c_str(), "user.origin", "kept", 4, 0) != 0)
    GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  ReplaceFile(target, "new\n");
  char value[8] = {};
  EXPECT_EQ(getxattr(target.c_str(), "user.origin", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Contents(target), "new\n");
}

// A plain file is still replaced whole by a rename, which keeps its owner and group as well as its
// mode; only root may give a file to another owner, so that half runs only as root.
TEST_F(FileReplacementTest, APlainFileIsReplacedByANewOneWithItsOwnerGroupAndMode) {
  const fs::path target = dir_ / "plain.txt";
  Put(target, "old\n");
  chmod(target.c_str(), 0604);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  ReplaceFile(target, "new\n");
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Contents(target), "new\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"plain.txt"});
}

// What an open for writing would refuse is refused at once, before the caller does its work.
TEST_F(FileReplacementTest, TargetsThatCannotBeWrittenAreRefusedAtOnce) {
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  fs::create_directory(dir_ / "folder");
  const std::pair<fs::path, std::string> cases[] = {
      {dir_ / "loop-a", "trop de liens symboliques"},
      {dir_ / "folder", "c'est un dossier"},
      {dir_ / "nowhere" / "out.txt", "fichier ou dossier introuvable"},
  };
  for (const auto& [target, reason] : cases) {
    try {
      FileReplacement replacement(target);
      ADD_FAILURE() << target << " accepted";
    } catch (const FileWriteError& error) {
      EXPECT_EQ(error.Message(), "impossible d'écrire « " + target.string() + " » : " + reason);
    }
  }
}

}  // namespace
