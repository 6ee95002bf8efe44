#include "case3/misconceptions.h"

namespace case3 {

namespace {

using namespace drill;

// An empty constant first: an unfinished answer says nothing of the signs.
constexpr Pattern kTable[] = {
    {mistake::kBlank, fits::blank},
    {mistake::kEqualSigns, fits::equal_signs},
    {mistake::kOtherPair, fits::other_pair},
    {mistake::kNoCommonFactor, fits::no_common_factor},
    {mistake::kNoLeadingCoefficient, fits::no_leading_coefficient},
};

}  // namespace

drill::PatternTable mistakes() { return kTable; }

}  // namespace case3
