#include "measure/Plot.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/SystemErrors.h"

extern char** environ;

namespace ombrelis {

namespace {

std::string LowerExtension(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return {};
  std::string extension = file.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension;
}

// A gnuplot string in single quotes, in which nothing is special but the quote itself, doubled, and
// a line end, which would end the command and let the rest of the text run as one: titles can carry
// text from the environment (the locale's name), so line ends become spaces.
std::string GnuplotQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "''";
    else
      quoted += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return quoted + "'";
}

std::string Script(const PlotSpec& spec, const std::vector<Curve>& curves) {
  std::ostringstream script;
  script.precision(10);
  const bool png = LowerExtension(spec.file) == "png";
  script << "set encoding utf8\n"
         << (png ? "set terminal pngcairo size 1000,650 font 'DejaVu Sans,11'\n"
                 : "set terminal svg size 1000,650 dynamic font 'DejaVu Sans,12' background rgb 'white'\n")
         << "set output " << GnuplotQuoted(spec.file) << "\n"
         << "set title " << GnuplotQuoted(spec.title) << " noenhanced\n"
         << "set xlabel " << GnuplotQuoted(spec.xLabel) << " noenhanced\n"
         << "set ylabel " << GnuplotQuoted(spec.yLabel) << " noenhanced\n"
         << "set logscale xy\nset autoscale xfix\nset offsets graph 0.02, graph 0.02, 0, 0\n"
         << "set grid xtics ytics mxtics mytics\nset key top left box opaque\n"
         << "set format x '%.0s%c'\n";
  for (size_t k = 0; k < curves.size(); ++k) {
    script << "$curve" << k << " << EOD\n";
    for (const auto& [x, y] : curves[k].points) script << x << " " << y << "\n";
    script << "EOD\n";
  }
  script << "plot ";
  for (size_t k = 0; k < curves.size(); ++k) {
    script << (k ? ", " : "") << "$curve" << k << " using 1:2 with linespoints linewidth 2 pointtype "
           << 5 + k << " title " << GnuplotQuoted(curves[k].title) << " noenhanced";
  }
  script << "\nset output\n";
  return script.str();
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return;  // gnuplot has gone; its exit status tells why
    done += static_cast<size_t>(written);
  }
}

// Runs gnuplot with script on its standard input and returns its exit status.
int RunGnuplot(const std::string& script) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw Exception("impossible de lancer gnuplot : " + SystemErrorText(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  char program[] = "gnuplot";
  char* argv[] = {program, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (spawned != 0) {
    close(pipeEnds[1]);
    if (spawned == ENOENT) throw GnuplotMissing();
    throw Exception("impossible de lancer gnuplot : " + SystemErrorText(spawned));
  }
  // A gnuplot that stops early must not end this process with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  WriteAll(pipeEnds[1], script);
  close(pipeEnds[1]);
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

void CheckPlotFile(const std::string& file) {
  if (file.find_first_of("\n\r") != std::string::npos) {
    throw UsageError("le nom du fichier de courbe ne peut pas contenir de saut de ligne");
  }
  const std::string extension = LowerExtension(file);
  if (extension != "svg" && extension != "png") {
    throw UsageError("le fichier de courbe doit finir par .svg ou .png : " + Quoted(file));
  }
}

GnuplotMissing::GnuplotMissing()
    : Exception(
          "gnuplot est introuvable, la courbe n'a pas été tracée ; pour l'installer : "
          "sudo apt-get install gnuplot-nox") {}

void DrawLogLogPlot(const PlotSpec& spec, const std::vector<Curve>& curves) {
  const int status = RunGnuplot(Script(spec, curves));
  if (status != 0)
    throw Exception("gnuplot a échoué (code " + std::to_string(status) + "), « " + spec.file +
                    " » n'a pas été tracé");
}

}  // namespace ombrelis
