// Runs the benchmarks and prints the ratios registered with AddRatio, from
// the times of this very run.
#include <cstdio>

#include "Ratios.h"

namespace bench {
namespace {

// Collects ratio requests before main starts, keeps the reported times while the benchmarks run,
// then divides them by name. The list is a function-local static because AddRatio is called from
// other files' static initializers, whose order against this file is not fixed.
std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> r;
  return r;
}

class Keeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
        times[r.run_name.str()] = r.GetAdjustedRealTime();
        for (const auto& [name, counter] : r.counters) times[r.run_name.str() + "#" + name] = counter.value;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

void AddRatio(Ratio r) { Ratios().push_back(std::move(r)); }

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::Keeper keeper;
  benchmark::RunSpecifiedBenchmarks(&keeper);
  std::printf("\nRatios of this run:\n");
  for (const bench::Ratio& r : bench::Ratios()) {
    auto n = keeper.times.find(r.numerator), d = keeper.times.find(r.denominator);
    // A ratio is left out when either benchmark did not run, as under a filter, or the denominator
    // is not positive.
    if (n == keeper.times.end() || d == keeper.times.end() || d->second <= 0) continue;
    const double ratio = n->second / d->second;
    std::printf("  %-52s %9.2fx", r.what.c_str(), ratio);
    if (r.goal > 0) std::printf("   (goal <= %.2fx: %s)", r.goal, ratio <= r.goal ? "met" : "NOT met");
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
