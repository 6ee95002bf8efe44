#include "case1/misconceptions.h"

namespace case1 {

namespace {

using namespace drill;

// An empty constant first: an unfinished answer says nothing of the signs.
constexpr Pattern kTable[] = {
    {mistake::kBlank, fits::blank},
    {mistake::kSignsReversed, fits::signs_reversed},
    {mistake::kOneSign, fits::one_sign},
    {mistake::kSumProductSwapped, fits::sum_product_swapped},
    {mistake::kOtherPair, fits::other_pair},
    {mistake::kNoCommonFactor, fits::no_common_factor},
    {mistake::kNoLeadingCoefficient, fits::no_leading_coefficient},
};

}  // namespace

drill::PatternTable mistakes() { return kTable; }

}  // namespace case1
