#pragma once
// Curves drawn by gnuplot into an SVG or PNG file, chosen by the file's extension: one graph, or
// several stacked over the same x axis.

#include <string>
#include <vector>

#include "data/FileReplacement.h"
#include "system/Exceptions.h"

namespace ombrelis {

struct Curve {
  std::string title;
  std::vector<std::pair<double, double>> points;  // x, y
  // For each point, when given: the lowest and the highest y measured there, drawn as an error bar.
  std::vector<std::pair<double, double>> ranges = {};
};

// One graph: its curves against the shared x axis.
struct Panel {
  std::string yLabel;
  std::vector<Curve> curves;
};

// Every axis is logarithmic and spans the data, error bars included, with its tics labelled in French
// (decimal comma); the panels are stacked from top to bottom.
struct PlotSpec {
  std::string title;
  std::string xLabel;
  std::vector<Panel> panels;
};

// Refuses, as a usage error, a file name with a line break or an extension gnuplot cannot draw.
void CheckPlotFile(const std::string& file);

// The tics of a logarithmic axis from low to high (both above 0): multiples 1 to 9, else 1, 2 and 5,
// else 1 alone, of each power of ten, the finest set with at most twelve tics within the range.
std::vector<double> LogTics(double low, double high);

// The script that has gnuplot draw spec on its standard output, as PNG when png, else as SVG.
std::string GnuplotScript(bool png, const PlotSpec& spec);

// gnuplot is not installed.
class GnuplotMissing : public Exception {
 public:
  GnuplotMissing();
};

// A picture to draw once the measurement is done. Made before it, so that a file that cannot be
// written and a gnuplot that is missing or cannot draw that format are reported before any work.
// gnuplot gets its script on standard input, without a shell, and writes the picture into the
// target as FileReplacement opens it (for a plain file, a file beside it that replaces it only once
// drawn whole): the picture never reaches this program's standard output.
class PlotFile {
 public:
  explicit PlotFile(const std::string& file);
  void Draw(const PlotSpec& spec);

 private:
  std::string file_;
  FileReplacement replacement_;
};

}  // namespace ombrelis
