#include "nii/misconceptions.h"

namespace nii {

namespace {

using namespace drill;

constexpr Pattern kTable[] = {
    {mistake::kWrongForm, fits::wrong_form},
    {mistake::kBlank, fits::blank},
    {mistake::kSignsReversed, fits::signs_reversed},
    {mistake::kEqualSigns, fits::equal_signs},
    {mistake::kOneSign, fits::one_sign},
    {mistake::kSumProductSwapped, fits::sum_product_swapped},
    {mistake::kOtherPair, fits::other_pair},
    {mistake::kConstantForRoot, fits::constant_for_root},
    {mistake::kXForHalf, fits::x_for_half},
    {mistake::kNoCommonFactor, fits::no_common_factor},
    {mistake::kNoLeadingCoefficient, fits::no_leading_coefficient},
};

}  // namespace

drill::PatternTable mistakes() { return kTable; }

}  // namespace nii
