// The conditions of a run in bench's and sweep's reports: what the process was allowed, what each
// algorithm was given, the machine, the build and the run's moments and load.
#include <sched.h>

#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

using Json = nlohmann::json;

// The report without what changes from one run to the next of the same command: the measurements
// and the run's moments and load.
Json WithoutMeasurements(Json report) {
  // report is a copy, so the caller's object keeps its measurements for later comparisons. Erasing
  // a key that is absent does nothing, whereas at("algorithms") throws if the list is missing.
  report.erase("run");
  // By reference, so that the fields leave the report and not a copy of each entry. What stays,
  // such as the name and the number of threads, has to be identical from run to run; a new
  // measured field must be added to this list or the comparison of two runs fails.
  for (Json& algorithm : report.at("algorithms")) {
    for (const char* field : {"runs", "mean_ns", "stddev_ns", "median_ns", "min_ns", "max_ns", "mad_ns",
                              "outliers", "peak_memory_bytes", "sorts_per_sample"})
      algorithm.erase(field);
  }
  // The ratios between algorithms come from the timings, so they change with them.
  report.erase("comparison");
  return report;
}

// "2027-01-03T05:04:31+01:00": a date and a time, to the second, with the offset from UTC.
bool IsIsoTime(const std::string& text) {
  // In the pattern d stands for a digit, + for either sign, and any other character for itself.
  // The size test comes first, so the loop can index both strings alike: a time ending in Z has 20
  // characters instead of 25 and is refused there.
  const std::string shape = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // Read as three cases that each say what is wrong: no digit under d, neither sign under +, or
    // a character different from the pattern's. Only the shape is judged, so 99:99:99 would pass.
    if (shape[i] == 'd' ? !digit : shape[i] == '+' ? text[i] != '+' && text[i] != '-' : text[i] != shape[i])
      return false;
  }
  return true;
}

// True when this process may run on processors 0 and 1 precisely, the two that taskset is given
// below. A process confined to processors 2 to 5 gets false despite having four, and so does one
// whose affinity cannot be read; the tests then skip.
bool TwoProcessorsOrMore() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_ISSET(0, &allowed) &&
         CPU_ISSET(1, &allowed);
}

// Adds to CliTest one fixed command, so that the tests using it compare reports of the same run
// conditions.
class BenchConditionsTest : public CliTest {
 protected:
  // bench on processors 0 and 1 alone, its JSON report in file.
  Outcome BenchOnTwoProcessors(const std::string& file) const {
    // taskset sets the affinity and then becomes the program named after it, so the status
    // obtained is that of bench. The seed is fixed to make two calls sort the same lists; only the
    // report's path differs between them.
    return Run("/usr/bin/taskset", {"-c", "0,1", OMBRELIS_CLI, "bench", "--algorithm",
                                    "ombrelis,ombrelis-parallel,std-sort-parallel", "--count", "3000",
                                    "--runs", "2", "--seed", "5", "--json", Path(file)});
  }
};

// Confining the run to two processors gives known answers on any machine that has them: 2 for the
// processors allowed and for the threads of the parallel algorithms, 1 for the sequential one.
TEST_F(BenchConditionsTest, JsonRecordsTheProcessorsAllowedAndTheThreadsEachAlgorithmHad) {
  if (!TwoProcessorsOrMore() || !fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "needs processors 0 and 1";
  const Outcome outcome = BenchOnTwoProcessors("a.json");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Json json = Json::parse(ReadFile(Path("a.json")));
  const Json& machine = json.at("machine");
  EXPECT_EQ(machine.at("cores"), 2) << "the affinity, not the processors present";
  EXPECT_GE(machine.at("processors_present").get<int>(), 2);
  EXPECT_GT(machine.at("memory_bytes").get<uint64_t>(), 0u);
  EXPECT_TRUE(machine.at("kernel").get<std::string>().starts_with("Linux ")) << machine;
  EXPECT_FALSE(machine.at("cpu").get<std::string>().empty());
  EXPECT_FALSE(machine.at("transparent_hugepages").get<std::string>().empty());
  // In the order of the --algorithm list, because the loop pairs entries by position; the name is
  // compared too, so that a change of order shows up as such.
  const std::pair<const char*, int> threads[] = {
      {"ombrelis", 1}, {"ombrelis-parallel", 2}, {"std-sort-parallel", 2}};
  for (size_t a = 0; a < std::size(threads); ++a) {
    EXPECT_EQ(json.at("algorithms").at(a).at("name"), threads[a].first);
    EXPECT_EQ(json.at("algorithms").at(a).at("threads"), threads[a].second) << threads[a].first;
  }
  EXPECT_EQ(json.at("version"), kVersion);
  EXPECT_EQ(json.at("build_type"), kBuildType);
  EXPECT_EQ(json.at("compiler_flags"), kCompilerFlags);
  // The equality above would also hold if both sides were empty; this makes sure that real flags
  // were recorded.
  EXPECT_NE(json.at("compiler_flags").get<std::string>().find("-Wall"), std::string::npos);
  const Json& run = json.at("run");
  EXPECT_TRUE(IsIsoTime(run.at("started").get<std::string>())) << run;
  EXPECT_TRUE(IsIsoTime(run.at("finished").get<std::string>())) << run;
  // Comparing as text works because the fields have fixed widths and go from the year down to the
  // second, under one offset. Equality is allowed, since a short run may start and finish within
  // the same second.
  EXPECT_LE(run.at("started").get<std::string>(), run.at("finished").get<std::string>());
  for (const char* load : {"load_average_before", "load_average_after"}) {
    // Linux gives three load averages, over 1, 5 and 15 minutes.
    ASSERT_EQ(run.at(load).size(), 3u) << run;
    for (const Json& average : run.at(load)) EXPECT_GE(average.get<double>(), 0.0);
  }
}

TEST_F(BenchConditionsTest, TwoRunsOfOneCommandDifferOnlyInMeasurementsAndTimes) {
  if (!TwoProcessorsOrMore() || !fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "needs processors 0 and 1";
  ASSERT_EQ(BenchOnTwoProcessors("a.json").status, 0);
  ASSERT_EQ(BenchOnTwoProcessors("b.json").status, 0);
  const Json first = Json::parse(ReadFile(Path("a.json")));
  const Json second = Json::parse(ReadFile(Path("b.json")));
  // Guards the next check: were the two files the same report, the comparison without measurements
  // would pass and prove nothing.
  EXPECT_NE(first, second) << "the measurements differ";
  EXPECT_EQ(WithoutMeasurements(first), WithoutMeasurements(second));
  // What was left out is all that may differ: the same fields in both.
  EXPECT_EQ(first.at("run").size(), second.at("run").size());
}

TEST_F(BenchConditionsTest, CsvAndMarkdownCarryTheConditionsToo) {
  const Outcome outcome = Cli({"bench", "--algorithm", "ombrelis,ombrelis-parallel", "--count", "100",
                               "--runs", "2", "--csv", Path("r.csv"), "--markdown", Path("r.md")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> csv = Lines(ReadFile(Path("r.csv")));
  // A header and two rows for each of the two algorithms.
  ASSERT_EQ(csv.size(), 5u);
  const std::vector<std::string> header = Fields(csv[0]);
  for (const char* column : {"threads", "sorts_per_sample", "cores", "processors_present", "memory_bytes",
                             "kernel", "transparent_hugepages", "compiler", "compiler_flags", "build_type",
                             "version", "started", "finished", "load_before", "load_after"})
    EXPECT_NE(std::find(header.begin(), header.end(), column), header.end()) << column;
  // Finds a field by its column's name, so the test survives a change in column order. An unknown
  // name gives the header's size, which at() then rejects with an exception on a row of that width
  // instead of reading a neighbouring field.
  const auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // No taskset here: the program inherits the affinity of the test process, so the processors
  // allowed to the test are those its report must count.
  const std::string processors = std::to_string(CPU_COUNT(&allowed));
  for (size_t i = 1; i < csv.size(); ++i) {
    // The columns before the context hold no comma of their own here.
    const std::vector<std::string> fields = Fields(csv[i]);
    // The first field is the algorithm's name. Any row other than "ombrelis" belongs here to
    // "ombrelis-parallel", which gets one thread per processor allowed; on a single processor both
    // expect 1.
    EXPECT_EQ(fields.at(column("threads")), fields[0] == "ombrelis" ? "1" : processors) << csv[i];
    EXPECT_EQ(fields.at(column("cores")), processors) << csv[i];
  }
  const std::string markdown = ReadFile(Path("r.md"));
  // Labels only, with the machine-dependent values left out: the text for `ombrelis-parallel`
  // stops just before its number of threads, while the 1 of `ombrelis` is the same everywhere.
  for (const char* part :
       {"## Conditions", "- Processeurs : ", " autorisés pour le processus sur ",
        "- Fils d'exécution donnés à chaque algorithme : `ombrelis` 1, `ombrelis-parallel` ",
        "- Début : ", "- Charge moyenne du système", "- Système : Linux ", "- Processeur : ", "- Mémoire : ",
        "- Pages énormes transparentes : ", "- Compilateur : ", "- Version d'ombrelis-cli : "})
    EXPECT_NE(markdown.find(part), std::string::npos) << part << "\n" << markdown;
}

}  // namespace
