#pragma once
// Curves drawn by gnuplot into an SVG or PNG file, chosen by the file's extension.

#include <string>
#include <vector>

#include "platform/Exceptions.h"

namespace ombrelis {

struct Curve {
  std::string title;
  std::vector<std::pair<double, double>> points;  // x, y
};

struct PlotSpec {
  std::string file;
  std::string title;
  std::string xLabel;
  std::string yLabel;
};

// Refuses, as a usage error, a file name gnuplot could not be given or an extension it cannot draw.
void CheckPlotFile(const std::string& file);

// gnuplot is not installed.
class GnuplotMissing : public Exception {
 public:
  GnuplotMissing();
};

// Draws the curves on logarithmic axes, one line each. gnuplot gets its script on standard input,
// without a shell.
void DrawLogLogPlot(const PlotSpec& spec, const std::vector<Curve>& curves);

}  // namespace ombrelis
