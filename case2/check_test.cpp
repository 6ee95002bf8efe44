// 展開 of the (x+a)² drill: the check row, its colours and the verdict.
#include "case2/case2_fixture.h"
#include "tests/support/verdict_expect.h"

namespace case2_test {
namespace {

struct Answer {
  std::string kake2, d0, d1;
  int sign1;
};

struct Case {
  const char* what;
  int level;
  std::vector<double> problem;  // draws that set the problem
  Answer answer;
  std::vector<std::string> captions;  // kekka1, tasi, kekka2, tase, kekka3
  std::vector<int> colours;           // kekka1, kekka2, kekka3
  bool right;
  bool raw = false;  // the texts stand in the boxes as given, never normalised
};

const std::vector<double> kX2Plus6XPlus9 = {u_a(3)};
const std::vector<double> k9X2Minus12XPlus4 = {u_a(-2), u_m2(3)};
const std::vector<double> kMinus18X2Minus12XMinus2 = {u_a(1), u_k(-2), u_m3(3)};
const std::vector<double> kMinusX2Minus6XMinus9 = {u_a(3), u_k(-1), u_m3(1)};

const std::vector<Case> kCases = {
    {"right",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1},
     {"", "＋", "６", "＋", "９"},
     {kGreen, kGreen, kGreen},
     true},
    {"wrong sign",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", -1},
     {"", "－", "６", "＋", "９"},
     {kGreen, kRed, kGreen},
     false},
    {"d(1) left empty reads 0",
     1,
     kX2Plus6XPlus9,
     {"", "", "", 1},
     {"", "＋", "０", "＋", "０"},
     {kGreen, kRed, kRed},
     false},
    {"level 2: 3, －, 2",
     2,
     k9X2Minus12XPlus4,
     {"", "3", "2", -1},
     {"　９", "－", "１２", "＋", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 2: -3, ＋, 2 has the same square",
     2,
     k9X2Minus12XPlus4,
     {"", "-3", "2", 1},
     {"　９", "－", "１２", "＋", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 2: d(0) left empty reads 1",
     2,
     k9X2Minus12XPlus4,
     {"", "", "2", -1},
     {"", "－", "４", "＋", "４"},
     {kRed, kRed, kGreen},
     false},
    {"level 3: -2(3x + 1)²",
     3,
     kMinus18X2Minus12XMinus2,
     {"-2", "3", "1", 1},
     {"－１８", "－", "１２", "－", "２"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3, pa = -1: -1 typed into kake2 becomes －",
     3,
     kMinusX2Minus6XMinus9,
     {"-1", "", "3", 1},
     {"－", "－", "６", "－", "９"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3, pa = -1: an x² coefficient of 1 is wrong",
     3,
     kMinusX2Minus6XMinus9,
     {"", "", "3", 1},
     {"", "＋", "６", "＋", "９"},
     {kRed, kRed, kRed},
     false},
    {"level 3, pa = -1: an x² coefficient of 0 is wrong",
     3,
     kMinusX2Minus6XMinus9,
     {"0", "", "3", 1},
     {"　０", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
    {"a half-width - in d(0) reads -1",
     3,
     kMinusX2Minus6XMinus9,
     {"－", "-", "3", -1},
     {"－", "－", "６", "－", "９"},
     {kGreen, kGreen, kGreen},
     true,
     true},
    {"a half-width - in kake2 reads 0",
     3,
     kMinusX2Minus6XMinus9,
     {"-", "", "3", 1},
     {"　０", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false,
     true},
    {"x² beyond 999 and the others beyond 9999 in half-width",
     3,
     kMinusX2Minus6XMinus9,
     {"", "50", "12345", 1},
     {" 2500", "＋", " 1234500", "＋", " 152399025"},
     {kRed, kRed, kRed},
     false},
    {"a negative x² beyond -999 keeps its minus",
     3,
     kMinusX2Minus6XMinus9,
     {"-2", "50", "", 1},
     {"-5000", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
    {"961 and 9998 still in full width",
     3,
     kMinusX2Minus6XMinus9,
     {"", "31", "", 1},
     {"　９６１", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
    {"an x coefficient of 9998 full width, 10000 half-width",
     1,
     kX2Plus6XPlus9,
     {"", "", "4999", 1},
     {"", "＋", "９９９８", "＋", " 24990001"},
     {kGreen, kRed, kRed},
     false},
    {"an x coefficient of 10000 in half-width",
     1,
     kX2Plus6XPlus9,
     {"", "", "5000", -1},
     {"", "－", " 10000", "＋", " 25000000"},
     {kGreen, kRed, kRed},
     false},
    {"numbers beyond 32 bits are out of range, not wrapped",
     1,
     kX2Plus6XPlus9,
     {"", "", "99999999999999999999999999999999999999", 1},
     {"", "＋", "桁あふれ", "＋", "桁あふれ"},
     {kGreen, kRed, kRed},
     false},
    {"a square beyond 32 bits",
     1,
     kX2Plus6XPlus9,
     {"", "", "70000", 1},
     {"", "＋", " 140000", "＋", "桁あふれ"},
     {kGreen, kRed, kRed},
     false},
    {"an x² coefficient beyond 32 bits",
     3,
     kMinusX2Minus6XMinus9,
     {"-100000", "1000", "", 1},
     {"桁あふれ", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
};

TEST_F(Case2Test, CheckRowColoursAndVerdict) {
  for (const Case& t : kCases) {
    if (t.level == 1) {
      open(t.problem);
    } else {
      open();
      press(t.level == 2 ? U'u' : U't', t.problem);
    }
    rig.sound.clear();
    rig.term.messages.clear();
    const Answer& a = t.answer;
    auto fill = [&](rt::Control& box, const std::string& text) {
      if (t.raw)
        box.text = text;
      else
        rig.term.enter(box, text);
    };
    if (t.level == 3) fill(c("kake2"), a.kake2);
    if (t.level >= 2) fill(c("d", 0), a.d0);
    fill(c("d", 1), a.d1);
    set_sign("FUGOU1", a.sign1);
    press(U'c');

    std::vector<std::string> captions = {c("kekka1").caption, c("tasi").caption, c("kekka2").caption,
                                         c("tase").caption, c("kekka3").caption};
    EXPECT_EQ(captions, t.captions) << t.what;
    std::vector<int> colours = {c("kekka1").fore, c("kekka2").fore, c("kekka3").fore};
    EXPECT_EQ(colours, t.colours) << t.what;
    EXPECT_EQ(c("kekka1").visible, t.level >= 2) << t.what;
    for (const char* name : {"kekka1", "kekka2", "kekka3"})
      EXPECT_TRUE(c(name).enabled) << t.what << " " << name;
    for (const char* name : {"kekka2", "kekka3", "xxx", "xx", "tasi", "tase", "na"})
      EXPECT_TRUE(c(name).visible) << t.what << " " << name;
    // The message comes exactly when every label shown is green.
    bool all_green = colours == std::vector<int>{kGreen, kGreen, kGreen};
    EXPECT_EQ(all_green, t.right) << t.what;
    drilltest::expect_verdict(rig, t.right, t.what);
    EXPECT_EQ(focused(), "syutudai") << t.what;
    press(U'm');
  }
}

TEST_F(Case2Test, CheckingAgainRecomputesFromTheBoxesAndChangesNothingElse) {
  open(kX2Plus6XPlus9);
  rig.term.enter(c("d", 1), "3");
  set_sign("FUGOU1", -1);
  press(U'c');
  ASSERT_EQ(c("kekka2").fore, kRed);
  set_sign("FUGOU1", 1);
  press(U'c');
  EXPECT_EQ(c("tasi").caption, "＋");
  EXPECT_EQ(c("kekka2").fore, kGreen);
  EXPECT_EQ(rig.term.messages.size(), 1u);
  EXPECT_EQ(problem(), std::make_tuple(1, 6, 9));
  EXPECT_EQ(c("mon").caption, "第１問");
}

}  // namespace
}  // namespace case2_test
