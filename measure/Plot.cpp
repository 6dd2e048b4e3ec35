/*
 * Turns a PlotSpec into a gnuplot script and runs gnuplot on it. PlotFile's constructor opens the
 * replacement of the target, then runs a trial script that only selects the terminal, so failures
 * show before Draw. Draw pipes the full script to gnuplot, whose standard output is the
 * replacement's descriptor, and commits only on exit status 0. In the script, data blocks are
 * numbered across all panels, so the pass that writes the data and the pass that writes the plot
 * commands must go through the curves in the same order.
 */
#include "measure/Plot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "measure/Report.h"
#include "strings/SysUtils.h"
#include "system/Exceptions.h"
#include "system/SystemErrors.h"

extern char** environ;

namespace ombrelis {

namespace {

std::string LowerExtension(const std::string& file) {
  const size_t dot = file.rfind('.');
  // A slash after the last dot means that the dot belongs to a directory: "out.d/curve" has no
  // extension.
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return {};
  std::string extension = file.substr(dot + 1);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // the bytes of UTF-8 letters can be as plain char.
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

bool IsPng(const std::string& file) { return LowerExtension(file) == "png"; }

std::string Terminal(bool png, size_t panels) {
  const int height = panels > 1 ? 1000 : 650;
  if (png) return "set terminal pngcairo size 1000," + std::to_string(height) + " font 'DejaVu Sans,11'\n";
  return "set terminal svg size 1000," + std::to_string(height) +
         " dynamic font 'DejaVu Sans,12' background rgb 'white'\n";
}

// The lowest and highest values of an axis over every curve given, error bars included.
struct Span {
  // Zero means that nothing has been included yet, which is unambiguous because Include accepts
  // only values above zero.
  double low = 0;
  double high = 0;
  void Include(double value) {
    // Written as a negation so that NaN is turned away too.
    if (!(value > 0)) return;  // a logarithmic axis shows no zero
    low = low > 0 ? std::min(low, value) : value;
    high = std::max(high, value);
  }
};

// The tic text: the value with the decimals its mantissa needs and a decimal comma.
std::string TicLabel(double value) {
  // One decimal for each place below the units: 0.05 has a logarithm of about -1.3, its floor is
  // -2, so two decimals give "0,05", while 200 gets none. The 1e-9 keeps a power of ten whose
  // logarithm comes out a hair too low from gaining a decimal.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(value) + 1e-9)));
  return FrenchNumber(value, decimals);
}

// An axis that spans low to high with a margin, and its tics written out with their French labels.
void WriteAxis(std::ostringstream& script, const char* axis, Span span) {
  // Without a value above zero there is nothing to span, and gnuplot keeps its own range and tics.
  if (!(span.low > 0)) return;
  // A single value, say 100, becomes the range 50 to 200, which leaves it in the middle of the
  // logarithmic axis.
  if (span.high <= span.low) span = {span.low / 2, span.low * 2};
  constexpr double kMargin = 1.08;
  // Dividing and multiplying by the same factor gives margins of equal width on a logarithmic
  // axis.
  script << "set " << axis << "range [" << span.low / kMargin << ":" << span.high * kMargin << "]\nset "
         << axis << "tics (";
  const std::vector<double> tics = LogTics(span.low / kMargin, span.high * kMargin);
  for (size_t k = 0; k < tics.size(); ++k)
    script << (k ? ", " : "") << GnuplotQuoted(TicLabel(tics[k])) << " " << tics[k];
  script << ")\n";
}

Span YSpan(const Panel& panel) {
  Span span;
  for (const Curve& curve : panel.curves) {
    for (const auto& point : curve.points) span.Include(point.second);
    for (const auto& [low, high] : curve.ranges) {
      span.Include(low);
      span.Include(high);
    }
  }
  return span;
}

// first is the number of this panel's first curve among those of all panels, so that $curve names
// match the blocks WriteData wrote. With two curves in the first panel, the second panel starts at
// $curve2.
void WritePanel(std::ostringstream& script, const Panel& panel, size_t first) {
  WriteAxis(script, "y", YSpan(panel));
  script << "set ylabel " << GnuplotQuoted(panel.yLabel) << " noenhanced\nplot ";
  for (size_t k = 0; k < panel.curves.size(); ++k) {
    const bool bars = !panel.curves[k].ranges.empty();
    script << (k ? ", " : "") << "$curve" << first + k
           << (bars ? " using 1:2:3:4 with yerrorlines" : " using 1:2 with linespoints")
           << " linewidth 2 pointtype " << 5 + k << " title " << GnuplotQuoted(panel.curves[k].title)
           << " noenhanced";
  }
  script << "\n";
}

void WriteData(std::ostringstream& script, const Curve& curve, size_t index) {
  script << "$curve" << index << " << EOD\n";
  for (size_t i = 0; i < curve.points.size(); ++i) {
    script << curve.points[i].first << " " << curve.points[i].second;
    // These become columns 3 and 4, the low and high ends that yerrorlines reads in WritePanel.
    if (i < curve.ranges.size()) script << " " << curve.ranges[i].first << " " << curve.ranges[i].second;
    script << "\n";
  }
  script << "EOD\n";
}

Span XSpan(const PlotSpec& spec) {
  Span span;
  for (const Panel& panel : spec.panels)
    for (const Curve& curve : panel.curves)
      for (const auto& point : curve.points) span.Include(point.first);
  return span;
}

// A pipe may take only part of the text at a time, so the loop resumes after the bytes already
// accepted. The caller must have SIGPIPE ignored: only then does a closed pipe come back as an
// error here instead of ending the process.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return;  // gnuplot has gone; its exit status tells why
    done += static_cast<size_t>(written);
  }
}

// Runs gnuplot with script on its standard input and output as its standard output (/dev/null when
// it is -1, and its messages too), and returns its exit status.
int RunGnuplot(const std::string& script, int output) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw Exception("impossible de lancer gnuplot : " + SystemErrorText(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they were added, so the pipe's end is copied
  // to standard input before the original descriptor is closed.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  // If gnuplot kept its own copy of the writing end, it would never see the end of its input.
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  char program[] = "gnuplot";
  char* argv[] = {program, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent's reading end is closed, gnuplot's exit makes further writes fail; otherwise a
  // long script could fill the pipe and block forever.
  close(pipeEnds[0]);
  if (spawned != 0) {
    close(pipeEnds[1]);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (spawned == ENOENT) throw GnuplotMissing();
    throw Exception("impossible de lancer gnuplot : " + SystemErrorText(spawned));
  }
  // A gnuplot that stops early must not end this process with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  WriteAll(pipeEnds[1], script);
  // Closing the last writing end is what tells gnuplot that the script is over; it must come
  // before waitpid, or each process would wait for the other.
  close(pipeEnds[1]);
  // The disposition of SIGPIPE belongs to the whole process, so the previous one is put back as
  // soon as the writing is done.
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported as the shell does, 137 for signal 9, so it can never pass for
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string GnuplotScript(bool png, const PlotSpec& spec) {
  std::ostringstream script;
  // The default of six digits would write 1234567 as 1.23457e+06 and shift the point.
  script.precision(10);
  script << "set encoding utf8\n"
         << Terminal(png, spec.panels.size()) << "set xlabel " << GnuplotQuoted(spec.xLabel)
         << " noenhanced\n"
         << "set logscale xy\nset decimalsign ','\nset grid xtics ytics\nset key top left box opaque\n";
  // The x axis is set once and holds for every panel; WritePanel sets the y axis anew for each.
  WriteAxis(script, "x", XSpan(spec));
  // All data blocks are written before the first plot command, since gnuplot needs a block defined
  // when a plot names it.
  size_t curve = 0;
  for (const Panel& panel : spec.panels)
    for (const Curve& c : panel.curves) WriteData(script, c, curve++);
  // Under multiplot the title belongs to the whole page; set as a plain title, it would be
  // repeated above each panel.
  if (spec.panels.size() > 1) {
    script << "set multiplot layout " << spec.panels.size() << ",1 title " << GnuplotQuoted(spec.title)
           << " noenhanced\n";
  } else {
    script << "set title " << GnuplotQuoted(spec.title) << " noenhanced\n";
  }
  curve = 0;
  for (const Panel& panel : spec.panels) {
    WritePanel(script, panel, curve);
    curve += panel.curves.size();
  }
  if (spec.panels.size() > 1) script << "unset multiplot\n";
  return script.str();
}

void CheckPlotFile(const std::string& file) {
  if (file.find_first_of("\n\r") != std::string::npos) {
    throw UsageError("le nom du fichier de courbe ne peut pas contenir de saut de ligne");
  }
  const std::string extension = LowerExtension(file);
  if (extension != "svg" && extension != "png") {
    throw UsageError("le fichier de courbe doit finir par .svg ou .png : " + Quoted(file));
  }
}

// Tries the sets from finest to coarsest and stops at the first that fits. From 1 to 1000, the
// first gives 28 tics, too many, and the second gives 10, from 1, 2, 5 up to 1000. The last set is
// returned even above twelve tics, as on an axis of more than twelve decades.
std::vector<double> LogTics(double low, double high) {
  const std::vector<std::vector<int>> sets = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 5}, {1}};
  std::vector<double> tics;
  for (const std::vector<int>& multiples : sets) {
    tics.clear();
    for (int power = static_cast<int>(std::floor(std::log10(low))); power <= std::ceil(std::log10(high));
         ++power) {
      for (const int m : multiples) {
        const double tic = m * std::pow(10.0, power);
        // The small tolerance keeps a tic that falls on a bound but is rounded just outside it.
        if (tic >= low * (1 - 1e-12) && tic <= high * (1 + 1e-12)) tics.push_back(tic);
      }
    }
    if (tics.size() <= 12) break;
  }
  return tics;
}

GnuplotMissing::GnuplotMissing()
    : Exception(
          "gnuplot est introuvable, il trace la courbe de --plot ; pour l'installer : "
          "sudo apt-get install gnuplot-nox") {}

PlotFile::PlotFile(const std::string& file) : file_(file), replacement_(ReportReplacement(file)) {
  const bool png = IsPng(file);
  // The output is discarded and nothing is drawn, so the panel count, which only changes the
  // height, is of no matter here.
  if (RunGnuplot(Terminal(png, 1), -1) != 0) {
    throw Exception(std::string("gnuplot ne sait pas tracer de fichier ") + (png ? "PNG" : "SVG") + ", " +
                    Quoted(file) + " ne peut pas être tracé");
  }
}

void PlotFile::Draw(const PlotSpec& spec) {
  const int status = RunGnuplot(GnuplotScript(IsPng(file_), spec), replacement_.Descriptor());
  if (status != 0)
    throw Exception("gnuplot a échoué (code " + std::to_string(status) + "), " + Quoted(file_) +
                    " n'a pas été tracé");
  // gnuplot has already written the picture through the descriptor, so no bytes are added and only
  // the commit remains.
  CompleteReport(replacement_, {});
}

}  // namespace ombrelis
