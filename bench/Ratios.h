// Ratios between benchmarks of one run: each benchmark's time is kept as it
// is reported, and the ratios asked for are printed once all have run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Ratio {
  std::string what, numerator, denominator;
  double goal;  // at most; 0 for none
};

// Registers a ratio to print after the run (full benchmark names, e.g.
// "BM_Load/60000"; a name with "#counter" appended stands for that counter
// of the benchmark instead of its time).
void AddRatio(Ratio r);

}  // namespace bench
