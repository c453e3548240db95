// A console reporter that also keeps the median of each repeated benchmark, for the summary
// lines a benchmark prints against its floor.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vel::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.aggregate_name == "median") {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        medians[name] = run.GetAdjustedRealTime();
      }
  }
  // Name (with "/args" when the benchmark has arguments) to the median, in its time unit.
  std::map<std::string, double> medians;
};

}  // namespace vel::bench
