// The script gnuplot draws a sweep from: error bars, axes that span the data, French tic labels.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/Plot.h"

using namespace ombrelis;

namespace {

TEST(PlotScriptTest, LogarithmicTicsAreTheFinestSetThatStaysReadable) {
  const std::pair<std::pair<double, double>, std::vector<double>> cases[] = {
      // Points between 20 and 200: every multiple, not decades that leave the data a sliver.
      {{18, 220}, {20, 30, 40, 50, 60, 70, 80, 90, 100, 200}},
      {{900, 1'100'000}, {1000, 2000, 5000, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6}},
      {{0.15, 1.1}, {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      {{1, 1e9}, {1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9}},
  };
  for (const auto& [range, expected] : cases) {
    const std::vector<double> tics = LogTics(range.first, range.second);
    ASSERT_EQ(tics.size(), expected.size()) << range.first << " " << range.second;
    for (size_t k = 0; k < tics.size(); ++k) EXPECT_NEAR(tics[k], expected[k], expected[k] * 1e-9);
  }
}

TEST(PlotScriptTest, CurvesWithRangesHaveErrorBarsAndTheAxesSpanTheData) {
  const PlotSpec spec{
      "Titre",
      "Nombre de chaînes",
      {{"Temps par chaîne (ns)",
        {{"a", {{100, 0.5}, {200, 0.8}}, {{0.4, 0.6}, {0.7, 0.9}}}, {"b", {{100, 0.6}, {200, 0.7}}}}}}};
  const std::string script = GnuplotScript(false, spec);
  // a with its bars, b with its line alone.
  EXPECT_NE(script.find("$curve0 using 1:2:3:4 with yerrorlines"), std::string::npos) << script;
  EXPECT_NE(script.find("$curve1 using 1:2 with linespoints"), std::string::npos) << script;
  EXPECT_NE(script.find("$curve0 << EOD\n100 0.5 0.4 0.6\n200 0.8 0.7 0.9\nEOD\n"), std::string::npos)
      << script;
  // The y axis from the lowest bar to the highest, a margin each side; no decade beyond the data.
  EXPECT_NE(script.find("set yrange [" + std::to_string(0.4 / 1.08).substr(0, 6)), std::string::npos)
      << script;
  EXPECT_NE(script.find("set ytics ('0,4' 0.4, '0,5' 0.5, '0,6' 0.6, '0,7' 0.7, '0,8' 0.8, '0,9' 0.9)"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("set xtics ('100' 100, '200' 200)"), std::string::npos) << script;
  EXPECT_NE(script.find("set decimalsign ','"), std::string::npos) << script;
}

TEST(PlotScriptTest, LargeTicLabelsAreGroupedByThousands) {
  const PlotSpec spec{"T", "x", {{"y", {{"a", {{1000, 5}, {1'000'000, 50}}}}}}};
  const std::string script = GnuplotScript(true, spec);
  EXPECT_NE(script.find("'1 000 000' 1000000"), std::string::npos) << script;
  EXPECT_NE(script.find("'2 000' 2000"), std::string::npos) << script;
}

}  // namespace
