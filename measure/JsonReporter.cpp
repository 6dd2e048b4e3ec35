/*
 * Builds bench and sweep reports as JSON trees and writes them out in one go. ReportHead starts
 * both with the command, version, parameters and context; each reporter then adds its own results
 * and passes the tree to WriteJson. The JSON type keeps its members in the order of insertion, so
 * the order of the statements here is the order a reader sees in the report.
 */
#include <nlohmann/json.hpp>

#include "measure/Reporters.h"

namespace ombrelis {

namespace {

using Json = nlohmann::ordered_json;

Json RunsJson(const BenchParameters& parameters, const AlgorithmRuns& algorithm) {
  // Starting from an explicit array makes an algorithm without timings give [] and not null.
  Json runs = Json::array();
  for (size_t i = 0; i < algorithm.timings.size(); ++i) {
    Json run = {{"run", i + 1},
                {"nanoseconds", algorithm.timings[i].nanoseconds},
                {"milliseconds", algorithm.timings[i].milliseconds}};
    // The seed is left out, not written as null, when the run has none.
    if (const auto seed = RunSeed(parameters, i)) run["seed"] = *seed;
    runs.push_back(std::move(run));
  }
  return runs;
}

Json AlgorithmJson(const BenchParameters& parameters, const AlgorithmRuns& algorithm) {
  // The statistics are recomputed from the raw timings, which are also written in full under
  // "runs", so a reader can check them.
  const Summary summary = Summarize(Nanoseconds(algorithm));
  return {{"name", algorithm.name},
          {"threads", algorithm.threads},
          {"sorts_per_sample", algorithm.sortsPerSample},
          {"runs", RunsJson(parameters, algorithm)},
          {"mean_ns", summary.mean},
          {"stddev_ns", summary.standardDeviation},
          {"median_ns", summary.median},
          {"min_ns", summary.minimum},
          {"max_ns", summary.maximum},
          {"mad_ns", summary.medianAbsoluteDeviation},
          {"outliers", summary.outliers},
          {"peak_memory_bytes", algorithm.peakBytes}};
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

Json OriginJson(const ListOrigin& lists) {
  Json origin = Json::object();
  // Input and kind exclude each other: lists read from an input carry neither a kind nor a length
  // here.
  if (lists.input) {
    origin["input"] = *lists.input;
  } else {
    origin["kind"] = lists.kind;
    if (lists.length) origin["length"] = *lists.length;
  }
  return origin;
}

Json ParametersJson(const BenchResult& result) {
  const BenchParameters& p = result.parameters;
  Json parameters = {{"count", result.count}, {"characters_per_list", result.characters}};
  // update merges the origin's members into this object; nesting them would change the path at
  // which readers find "kind" or "input".
  parameters.update(OriginJson(p.lists));
  parameters.update({{"depth", p.depth},
                     {"direction", WindowDirection(p.direction)},
                     {"runs", p.runs},
                     {"warmup", p.warmup},
                     {"check", p.check}});
  if (p.lists.seed) parameters["seed"] = *p.lists.seed;
  return parameters;
}

Json LoadJson(const std::optional<LoadAverage>& load) {
  // Becomes a JSON null, so the load members exist even where the system gives no figures.
  if (!load) return nullptr;
  return Json::array({load->oneMinute, load->fiveMinutes, load->fifteenMinutes});
}

// The context's members at the top level of the report, where its readers find them: the machine,
// the build, then the run's moments and load, the only part that differs between two runs alike.
void AddContext(const RunContext& context, Json& report) {
  const MachineDescription& machine = context.machine;
  report["machine"] = {{"cpu", machine.cpu},
                       {"cores", machine.cores},
                       {"processors_present", machine.processorsPresent},
                       {"memory_bytes", machine.memoryBytes},
                       {"kernel", machine.kernel},
                       {"transparent_hugepages", machine.transparentHugePages}};
  // The build's version is not repeated here, because ReportHead has already placed it near the
  // top.
  report["compiler"] = context.build.compiler;
  report["compiler_flags"] = context.build.compilerFlags;
  report["build_type"] = context.build.buildType;
  report["run"] = {{"started", context.started},
                   {"finished", context.finished},
                   {"load_average_before", LoadJson(context.loadBefore)},
                   {"load_average_after", LoadJson(context.loadAfter)}};
}

// The report with its command and version first, then the parameters and the context.
Json ReportHead(const char* command, Json parameters, const RunContext& context) {
  Json report = {
      {"command", command}, {"version", context.build.version}, {"parameters", std::move(parameters)}};
  AddContext(context, report);
  return report;
}

// Non-finite numbers have no JSON form, and the library writes them as null. With the third
// argument false, accented letters stay as UTF-8 and are not escaped.
void WriteJson(const Json& report, std::ostream& out) {
  // The processor's name is the system's text: bytes that are not UTF-8 are replaced, not refused.
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json PointJson(SweepVariable variable, const SweepPoint& point) {
  const Summary summary = Summarize(point.nanoseconds);
  // The double braces make an object with one member; a single pair of braces would make an array
  // of two values. The varied quantity comes first, and if its name is also set below, that member
  // is overwritten in place, not duplicated.
  Json json = {{SweepVariableName(variable), point.Value(variable)}};
  json.update({{"count", point.count}, {"depth", point.depth}});
  if (point.length) json["length"] = *point.length;
  json.update({{"sorts_per_sample", point.sortsPerSample},
               {"nanoseconds", point.nanoseconds},
               {"median_ns", summary.median},
               {"min_ns", summary.minimum},
               {"max_ns", summary.maximum},
               {"mad_ns", summary.medianAbsoluteDeviation},
               {"mean_ns", summary.mean},
               {"stddev_ns", summary.standardDeviation},
               {"outliers", summary.outliers}});
  return json;
}

Json SweepParametersJson(const SweepParameters& p) {
  Json parameters = {
      {"vary", SweepVariableName(p.variable)}, {"from", p.from}, {"to", p.to}, {"factor", p.factor}};
  parameters.update(OriginJson(p.lists));
  // The varied quantity has no single value, and from, to and factor already describe it, so its
  // fixed value is omitted.
  if (p.variable != SweepVariable::Count) parameters["count"] = p.count;
  if (p.variable != SweepVariable::Depth) parameters["depth"] = p.depth;
  parameters.update({{"runs", p.runs}, {"warmup", p.warmup}});
  if (p.lists.seed) parameters["seed"] = *p.lists.seed;
  return parameters;
}

}  // namespace

void JsonBenchReporter::Report(const BenchResult& result, std::ostream& out) const {
  Json algorithms = Json::array();
  for (const AlgorithmRuns& algorithm : result.algorithms)
    algorithms.push_back(AlgorithmJson(result.parameters, algorithm));
  Json report = ReportHead("bench", ParametersJson(result), result.context);
  // These texts only describe the formulas; the figures come from Summarize and Comparisons, and
  // the Markdown report words the same constants in French. With median 100 and MAD 2, a time of
  // 111 scores 0.6745 * 11 / 2 = 3.71 and is an outlier, while 110 scores 3.37 and is not. For 16
  // runs, the median's deviation is 1.2533 * 1.4826 * 2 / 4, about 0.93.
  report["statistics"] = {
      {"outliers", "modified z-score, |0.6745 (x - median) / MAD| > 3.5"},
      {"ratio_uncertainty",
       "one standard deviation, propagated from each median's 1.2533 * 1.4826 * MAD / sqrt(n)"}};
  report["algorithms"] = std::move(algorithms);
  report["comparison"] = ComparisonJson(result.algorithms);
  WriteJson(report, out);
}

void JsonSweepReporter::Report(const SweepResult& result, std::ostream& out) const {
  Json report = ReportHead("sweep", SweepParametersJson(result.parameters), result.context);
  Json series = Json::array();
  for (const SweepSeries& s : result.series) {
    Json points = Json::array();
    // The variable is passed along because it names the first member of each point.
    for (const SweepPoint& point : s.points) points.push_back(PointJson(result.parameters.variable, point));
    series.push_back({{"name", s.name}, {"threads", s.threads}, {"points", std::move(points)}});
  }
  report["series"] = std::move(series);
  WriteJson(report, out);
}

}  // namespace ombrelis
