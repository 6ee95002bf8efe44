// A figure measured over several runs: its runs, and their minimum, median
// and maximum.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace bench {

struct Series {
  std::vector<double> runs;

  void add(double v) { runs.push_back(v); }
  bool empty() const { return runs.empty(); }
  double min() const { return *std::min_element(runs.begin(), runs.end()); }
  double max() const { return *std::max_element(runs.begin(), runs.end()); }
  double median() const {
    std::vector<double> s = runs;
    std::sort(s.begin(), s.end());
    std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

// The ratio of two medians, none when either side is missing or the
// divisor is zero.
inline std::optional<double> ratio(const Series& a, const Series& b) {
  if (a.empty() || b.empty() || b.median() == 0) return std::nullopt;
  return a.median() / b.median();
}

}  // namespace bench
