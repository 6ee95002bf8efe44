// The Markdown report of a run: where and when it ran, and one table row
// per figure with each subject's min / median / max and the ratios.
#pragma once

#include <string>
#include <vector>

#include "bench/figures.h"

namespace bench {

struct RunInfo {
  std::string date, machine, load_before, load_after, build;
  Counts counts;
  double seconds = 0;
};

// A micro-benchmark's time per iteration, as Google Benchmark gave it.
struct MicroResult {
  std::string name;
  double time = 0;
  std::string unit;
};

std::string markdown(const RunInfo& info, const std::deque<Figure>& figures,
                     const std::vector<MicroResult>& micro);

}  // namespace bench
