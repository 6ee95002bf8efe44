// The catalogue of a test build: the program's drills and, after them, the
// drill of this folder. Linked into a test binary, this drills() takes the
// place of the program's own (forms/drills.cpp).
#include "forms/catalogue.h"

#include <vector>

#include "tests/one_level_drill/single.h"

namespace forms {

std::span<const DrillEntry> drills() {
  static const std::vector<DrillEntry> all = [] {
    std::vector<DrillEntry> d(program_drills().begin(), program_drills().end());
    d.push_back(
        drill_entry<single::Single>("SINGLE", " （<EBAE>－<EBE9>）<EBA0>型 一段  (&E)", single::kRecordName));
    return d;
  }();
  return all;
}

}  // namespace forms
