// What changed between two screens, as every display needs it: the terminal
// writes these cells, a browser page sends them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/screen.h"

namespace rt {

// Whether two cells are the same, compared as the eight bytes they are.
inline bool same_cell(const Cell& a, const Cell& b) {
  static_assert(sizeof(Cell) == sizeof(std::uint64_t));
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Calls f(first, last) for every run of cells of `row` that must be
// written to turn `before` into `after`, left to right: the cells that
// changed, and the other half of a wide character (in either screen) whose
// one half changed.
template <class F>
void changed_spans(const ScreenBuffer& before, const ScreenBuffer& after, int row, F&& f) {
  const Cell* b = &before.at(row, 0);
  const Cell* a = &after.at(row, 0);
  auto differs = [&](int c) { return !same_cell(b[c], a[c]); };
  auto tail = [&](int c) { return b[c].ch == kWideTail || a[c].ch == kWideTail; };
  auto must = [&](int c) {
    return differs(c) || (c > 0 && tail(c) && differs(c - 1)) ||
           (c + 1 < kCols && tail(c + 1) && differs(c + 1));
  };
  for (int c = 0; c < kCols;) {
    // Nothing around a cell changed: it stays. Only the cell just before a
    // changed one can be a half that must go with it.
    int d = c;
    while (d < kCols && !differs(d)) ++d;
    if (d == kCols) return;
    c = d > c ? d - 1 : c;
    if (!must(c)) ++c;
    int first = c;
    while (c < kCols && must(c)) ++c;
    f(first, c - 1);
  }
}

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
