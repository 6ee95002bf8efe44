// What changed between two screens, as every display needs it: the terminal
// writes these cells, a browser page sends them.
#pragma once

#include <vector>

#include "runtime/screen.h"

namespace rt {

// Consecutive cells of one row, as `after` has them (characters and colours).
struct CellRun {
  int row = 0, col = 0;
  std::vector<Cell> cells;
  bool operator==(const CellRun&) const = default;
};

// The runs of cells that differ, row by row, left to right. A run never
// splits a wide character: where either half changed, both are in it.
std::vector<CellRun> changed_runs(const ScreenBuffer& before, const ScreenBuffer& after);

}  // namespace rt
