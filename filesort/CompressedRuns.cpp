/*
 * Streams data through an external compression program run as a child process. CompressorSink
 * feeds the program's standard input through a socket while the program writes straight to the
 * given descriptor; DecompressorSource starts it with -d on the first Read and takes its output
 * from a pipe. Both judge success by the exit status once the stream has ended, so Finish must
 * follow the last Write for a failed exit to be reported.
 */
#include "filesort/CompressedRuns.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "data/FileReplacement.h"
#include "data/LineInput.h"
#include "strings/SysUtils.h"
#include "system/SystemErrors.h"

extern char** environ;

namespace ombrelis {

namespace {

// The program with its arguments, its standard input and output given; -1 with errno set when it
// cannot be started.
pid_t Spawn(const std::vector<std::string>& words, int input, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Duplicates made this way lose close-on-exec, so the program keeps them while the flagged
  // socket or pipe ends vanish from it.
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // posix_spawnp returns its error instead of setting errno, which the callers read.
    errno = error;
    return -1;
  }
  return child;
}

// Whether the program ended with status 0.
bool Succeeded(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Failed(const std::string& program) { return "le programme " + Quoted(program) + " a échoué"; }

}  // namespace

// The program reads from a socket rather than a pipe: writes to it can be told not to raise
// SIGPIPE when the program has stopped early, which then shows as an error to report.
CompressorSink::CompressorSink(const std::string& program, int fd, std::string description)
    : program_(program), description_(std::move(description)) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw FileWriteError("erreur d'écriture sur " + description_ + " : " + SystemErrorText(errno));
  shutdown(ends[1], SHUT_WR);
  child_ = Spawn({program_}, ends[1], fd);
  const int error = errno;
  // The program must hold the only copy of its end: with one open here, a send after its early
  // exit could block on a full buffer instead of failing.
  close(ends[1]);
  if (child_ < 0) {
    close(ends[0]);
    throw FileWriteError("impossible de lancer " + Quoted(program_) + " : " + SystemErrorText(error));
  }
  input_ = ends[0];
}

CompressorSink::~CompressorSink() {
  // Closing comes first, so that the program sees the end of its input and can exit; waiting with
  // the socket open could last forever.
  if (input_ >= 0) close(input_);
  if (child_ > 0) Succeeded(child_);
}

void CompressorSink::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = send(input_, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw FileWriteError(Failed(program_) + " en écrivant " + description_);
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void CompressorSink::Finish() {
  close(input_);
  input_ = -1;
  // Cleared before the throw, so the destructor does not wait again for a reaped process.
  const pid_t child = child_;
  child_ = -1;
  if (!Succeeded(child)) throw FileWriteError(Failed(program_) + " en écrivant " + description_);
}

void DecompressorSource::Start() {
  const int file = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) ThrowReadError(path_, errno);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    const int error = errno;
    close(file);
    ThrowReadError(path_, error);
  }
  child_ = Spawn({program_, "-d"}, file, ends[1]);
  const int error = errno;
  close(file);
  // Read sees the end of the output only when no write end remains open, this process's own
  // included.
  close(ends[1]);
  if (child_ < 0) {
    close(ends[0]);
    throw InputError("impossible de lancer " + Quoted(program_ + " -d") + " : " + SystemErrorText(error));
  }
  output_ = ends[0];
}

size_t DecompressorSource::Read(char* buffer, size_t size) {
  if (ended_) return 0;
  if (output_ < 0) Start();
  for (;;) {
    const ssize_t got = read(output_, buffer, size);
    if (got > 0) return static_cast<size_t>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowReadError(path_, errno);
    close(output_);
    output_ = -1;
    // Set before the status check, so a Read after a failure returns 0 rather than starting the
    // program again.
    ended_ = true;
    const pid_t child = child_;
    child_ = -1;
    if (!Succeeded(child)) throw InputError(Failed(program_ + " -d") + " en lisant " + Quoted(path_));
    return 0;
  }
}

// A program still running when its run is given up on is stopped.
void DecompressorSource::Release() {
  if (output_ >= 0) close(output_);
  output_ = -1;
  if (child_ > 0) {
    kill(child_, SIGTERM);
    // Waiting reaps the child, which would otherwise stay a zombie; its status no longer matters.
    Succeeded(child_);
  }
  child_ = -1;
}

}  // namespace ombrelis
