#include <nlohmann/json.hpp>

#include "measure/Reporters.h"
#include "system/Version.h"

namespace ombrelis {

namespace {

using Json = nlohmann::ordered_json;

Json RunsJson(const BenchParameters& parameters, const AlgorithmRuns& algorithm) {
  Json runs = Json::array();
  for (size_t i = 0; i < algorithm.timings.size(); ++i) {
    Json run = {{"run", i + 1},
                {"nanoseconds", algorithm.timings[i].nanoseconds},
                {"milliseconds", algorithm.timings[i].milliseconds}};
    if (const auto seed = RunSeed(parameters, i)) run["seed"] = *seed;
    runs.push_back(std::move(run));
  }
  return runs;
}

Json AlgorithmJson(const BenchParameters& parameters, const AlgorithmRuns& algorithm) {
  const Summary summary = Summarize(Nanoseconds(algorithm));
  return {{"name", algorithm.name},       {"runs", RunsJson(parameters, algorithm)},
          {"mean_ns", summary.mean},      {"stddev_ns", summary.standardDeviation},
          {"median_ns", summary.median},  {"min_ns", summary.minimum},
          {"max_ns", summary.maximum},    {"mad_ns", summary.medianAbsoluteDeviation},
          {"outliers", summary.outliers}, {"peak_memory_bytes", algorithm.peakBytes}};
}

Json ComparisonJson(const std::vector<AlgorithmRuns>& algorithms) {
  Json comparisons = Json::array();
  for (const Comparison& c : Comparisons(algorithms)) {
    comparisons.push_back(
        {{"faster", c.faster->name},
         {"slower", c.slower->name},
         {"ratio_of_medians", c.ratio.value},
         {"uncertainty", c.ratio.uncertainty ? Json(*c.ratio.uncertainty) : Json(nullptr)}});
  }
  return comparisons;
}

Json ParametersJson(const BenchResult& result) {
  const BenchParameters& p = result.parameters;
  Json parameters = {{"count", result.count}, {"characters_per_list", result.characters}};
  if (p.lists.input) {
    parameters["input"] = *p.lists.input;
  } else {
    parameters["kind"] = p.lists.kind;
    if (p.lists.length) parameters["length"] = *p.lists.length;
  }
  parameters.update({{"depth", p.depth},
                     {"direction", WindowDirection(p.direction)},
                     {"runs", p.runs},
                     {"warmup", p.warmup},
                     {"check", p.check}});
  if (p.lists.seed) parameters["seed"] = *p.lists.seed;
  return parameters;
}

// The context's members at the top level of the report, where its readers find them.
void AddContext(const RunContext& context, Json& report) {
  const MachineDescription& machine = context.machine;
  report["machine"] = {{"cpu", machine.cpu}, {"cores", machine.cores}};
  report["compiler"] = machine.compiler;
  report["build_type"] = machine.buildType;
}

}  // namespace

void JsonBenchReporter::Report(const BenchResult& result, std::ostream& out) const {
  Json algorithms = Json::array();
  for (const AlgorithmRuns& algorithm : result.algorithms)
    algorithms.push_back(AlgorithmJson(result.parameters, algorithm));
  Json report = {{"command", "bench"}, {"version", kVersion}, {"parameters", ParametersJson(result)}};
  AddContext(result.context, report);
  report["statistics"] = {
      {"outliers", "modified z-score, |0.6745 (x - median) / MAD| > 3.5"},
      {"ratio_uncertainty",
       "one standard deviation, propagated from each median's 1.2533 * 1.4826 * MAD / sqrt(n)"}};
  report["algorithms"] = std::move(algorithms);
  report["comparison"] = ComparisonJson(result.algorithms);
  // The processor's name is the system's text: bytes that are not UTF-8 are replaced, not refused.
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace ombrelis
