/*
 * Holds the program's table of drills and answers lookups by form name. The searches go through
 * drills() rather than the table itself, so a build that defines its own drills() is searched in
 * full, and mistakes_of rests on find_drill.
 */
#include "forms/catalogue.h"

#include "case1/case1.h"
#include "case1/misconceptions.h"
#include "case2/case2.h"
#include "case2/misconceptions.h"
#include "case3/case3.h"
#include "case3/misconceptions.h"
#include "nii/misconceptions.h"
#include "nii/nii.h"
#include "texts/texts.h"

namespace forms {

namespace {

// The captions keep the blanks that place each one on its button.
constexpr DrillEntry kProgramDrills[] = {
    drill_entry<case1::Case1>("Command1", "（<EBAE>＋<EBE9>）（<EBAE>＋<EBEA>）型(&A)",
                              texts::kDrillTwoFactors, case1::mistakes),
    drill_entry<case2::Case2>("Command2", "     （<EBAE>＋<EBE9>）<EBA0>型   (&B)", texts::kDrillSquare,
                              case2::mistakes),
    drill_entry<case3::Case3>("Command3", "（<EBAE>＋<EBE9>）（<EBAE>－<EBE9>）型(&C)",
                              texts::kDrillDifferenceOfSquares, case3::mistakes),
    drill_entry<nii::Nii>("NII2", "        混合問題       (&D)", texts::kDrillMixed, nii::mistakes),
};

}  // namespace

std::span<const DrillEntry> program_drills() { return kProgramDrills; }

// The pointer leads into the list behind drills(), not to a copy; the first entry with the name
// wins.
const DrillEntry* find_drill(std::string_view form) {
  for (const DrillEntry& d : drills())
    if (form == d.form()) return &d;
  return nullptr;
}

drill::PatternTable mistakes_of(std::string_view form) {
  // An unknown form and a drill without a table both end in an empty one.
  const DrillEntry* d = find_drill(form);
  return d && d->mistakes ? d->mistakes() : drill::PatternTable();
}

}  // namespace forms
