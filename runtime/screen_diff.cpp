/*
 * Collects the cells that turn one screen into another, passing over rows whose bytes match.
 */
#include "runtime/screen_diff.h"

namespace rt {

std::vector<CellRun> changed_runs(const ScreenBuffer& before, const ScreenBuffer& after) {
  std::vector<CellRun> runs;
  for (int r = 0; r < kRows; ++r) {
    if (before.same_row(after, r)) continue;
    changed_spans(before, after, r, [&](int first, int last) {
      CellRun run{r, first, {}};
      // `last` is inclusive, hence the + 1.
      run.cells.assign(&after.at(r, first), &after.at(r, last) + 1);
      runs.push_back(std::move(run));
    });
  }
  return runs;
}

}  // namespace rt
