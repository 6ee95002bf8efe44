// Micro-benchmarks of the difference of two cell buffers as the screen
// writer turns it into terminal bytes: one cell changed, a few rows, and
// everything (a repaint).
#include <benchmark/benchmark.h>

#include <string>

#include "backends/screen_writer.h"
#include "tests/support/xterm_codes.h"

namespace {

// A screen like a drill's: a frame, text in two colours, a few boxes.
rt::ScreenBuffer sample() {
  rt::ScreenBuffer s;
  for (int c = 0; c < rt::kCols; ++c) {
    s.put(0, c, U'─', 7, 0);
    s.put(rt::kRows - 1, c, U'─', 7, 0);
  }
  for (int r = 2; r < rt::kRows - 2; r += 3)
    s.text(r, 4, "ｘ² ＋ １２ ｘ＋３５  ( 展開 ) ┌────┐", r % 2 ? 7 : 6, 0);
  return s;
}

// Alternates between two buffers that differ in `rows` rows.
void BM_WriteDifference(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  rt::ScreenWriter writer(ptytest::xterm_codes());
  rt::ScreenBuffer a = sample(), b = a;
  for (int r = 0; r < rows; ++r) b.put(2 + r, 40, U'５', 6, 0);
  std::string out;
  writer.update(a, rt::CursorPos{2, 40}, out);
  bool flip = false;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    writer.update(flip ? a : b, rt::CursorPos{2, 42}, out);
    flip = !flip;
    bytes += out.size();
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteDifference)->Arg(1)->Arg(5)->Arg(rt::kRows - 4);

void BM_Repaint(benchmark::State& state) {
  rt::ScreenWriter writer(ptytest::xterm_codes());
  rt::ScreenBuffer a = sample();
  std::string out;
  for (auto _ : state) {
    out.clear();
    writer.invalidate();
    writer.update(a, rt::CursorPos{}, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Repaint);

}  // namespace
