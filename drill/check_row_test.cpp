// The verdict of 展開 is judged from the expansion's numbers; what the check
// row's captions read on screen must always give the same marks, for small
// and long numbers, the overflow mark and products beyond 32 bits alike.
#include "tests/fixtures/case1_fixture.h"
#include "tests/support/caption_verdict.h"

namespace case1_test {
namespace {

struct Agreement {
  const char* what;
  std::string kake2, d0, d1, d2, d3;  // typed as they stand, never tidied
  int pa, pb, pc;                     // the problem they are judged against
  std::vector<drill::Mark> marks;     // x², x, constant
};

using drill::Mark;
constexpr Mark R = Mark::Right, W = Mark::Wrong, O = Mark::Overflow;

const std::vector<Agreement> kAgreements = {
    {"right", "", "", "3", "", "-2", 1, 1, -6, {R, R, R}},
    {"every coefficient wrong", "2", "", "3", "", "2", 1, 1, -6, {W, W, W}},
    {"x coefficient of one shown empty", "", "", "3", "", "-2", 1, -1, -6, {R, W, R}},
    {"x² of minus one shown as －", "", "－", "3", "", "2", -1, -5, -6, {R, W, W}},
    {"four-digit x² in half width", "", "40", "1", "25", "1", 1000, 65, 1, {R, R, R}},
    // A problem's coefficients are 16-bit: numbers this long are never right.
    {"x coefficient beyond 9999 in half width", "", "", "5000", "", "5001", 1, 10001, 0, {R, R, W}},
    {"nine-digit constant shown whole", "", "", "30000", "", "30000", 1, 0, 0, {R, W, W}},
    {"ten-digit constant as 桁あふれ", "", "", "40000", "", "40000", 1, 0, 0, {R, W, O}},
    {"products beyond 32 bits", "99999", "99999", "99999", "99999", "99999", 1, 1, 1, {O, O, O}},
    {"a negative constant too long", "", "", "-40000", "", "40000", 1, 0, -1600000000, {R, R, O}},
};

TEST_F(Case1Test, TheVerdictFromTheNumbersIsWhatTheCaptionsRead) {
  open();
  raise_to(3);
  for (const Agreement& a : kAgreements) {
    SCOPED_TRACE(a.what);
    vars().pa = static_cast<std::int16_t>(a.pa);
    vars().pb = static_cast<std::int16_t>(a.pb);
    vars().pc = static_cast<std::int16_t>(a.pc);
    type_and_expand(
        {{{"kake2"}, a.kake2}, {{"d", 0}, a.d0}, {{"d", 1}, a.d1}, {{"d", 2}, a.d2}, {{"d", 3}, a.d3}},
        {{"FUGOU1", 1}, {"FUGOU2", 1}}, true);
    ASSERT_TRUE(vars().verdict.has_value());
    const drill::Verdict& v = *vars().verdict;
    const drill::Verdict read = drilltest::verdict_from_captions(form(), vars().pa, vars().pb, vars().pc);
    EXPECT_EQ((std::vector<Mark>{v.x2, v.x, v.constant}), a.marks);
    EXPECT_EQ((std::vector<Mark>{read.x2, read.x, read.constant}), a.marks) << check_row_captions()[4];
    EXPECT_EQ(v.right, read.right);
  }
}

}  // namespace
}  // namespace case1_test
