#include "case2/misconceptions.h"

namespace case2 {

namespace {

using namespace drill;

// An empty constant first: an unfinished answer says nothing of the signs.
constexpr Pattern kTable[] = {
    {mistake::kBlank, fits::blank},
    {mistake::kSignsReversed, fits::signs_reversed},
    {mistake::kConstantForRoot, fits::constant_for_root},
    {mistake::kXForHalf, fits::x_for_half},
    {mistake::kNoCommonFactor, fits::no_common_factor},
    {mistake::kNoLeadingCoefficient, fits::no_leading_coefficient},
};

}  // namespace

drill::PatternTable mistakes() { return kTable; }

}  // namespace case2
