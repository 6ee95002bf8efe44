#include "nii/misconceptions.h"

namespace nii {

namespace {

using namespace drill;

// The answer's form first: a square answered rightly as two brackets, or
// another problem answered as a square, is that whatever else it shows.
// Equal signs come before one sign wrong: for a difference of squares they
// are the same answer, and the former says it as a teacher would.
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
