/*
 * Picks a drill's table of mistakes by comparing the form's name with four literals; any other
 * name gets an empty table.
 */
#include "forms/mistake_tables.h"

#include "case1/misconceptions.h"
#include "case2/misconceptions.h"
#include "case3/misconceptions.h"
#include "nii/misconceptions.h"

namespace forms {

drill::PatternTable mistakes_of(std::string_view form) {
  if (form == "case1") return case1::mistakes();
  if (form == "case2") return case2::mistakes();
  if (form == "case3") return case3::mistakes();
  if (form == "nii") return nii::mistakes();
  return {};
}

}  // namespace forms
