#include "runtime/screen_diff.h"

namespace rt {

namespace {

// Whether the cell at `col` has to be written: it changed, or it is one half
// of a wide character (in either screen) whose other half changed.
bool must_write(const ScreenBuffer& before, const ScreenBuffer& after, int row, int col) {
  auto differs = [&](int c) { return c >= 0 && c < kCols && !(before.at(row, c) == after.at(row, c)); };
  auto is_tail = [&](int c) {
    return c >= 0 && c < kCols && (before.at(row, c).ch == kWideTail || after.at(row, c).ch == kWideTail);
  };
  if (differs(col)) return true;
  if (is_tail(col) && differs(col - 1)) return true;      // the right half of a changed wide character
  if (is_tail(col + 1) && differs(col + 1)) return true;  // the left half of one
  return false;
}

}  // namespace

std::vector<CellRun> changed_runs(const ScreenBuffer& before, const ScreenBuffer& after) {
  std::vector<CellRun> runs;
  for (int r = 0; r < kRows; ++r) {
    if (before.same_row(after, r)) continue;
    for (int c = 0; c < kCols;) {
      if (!must_write(before, after, r, c)) {
        ++c;
        continue;
      }
      CellRun run{r, c, {}};
      while (c < kCols && must_write(before, after, r, c)) run.cells.push_back(after.at(r, c++));
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

}  // namespace rt
