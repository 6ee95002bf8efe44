// 展開 of the (x+a)(x+b) drill: the check row, its colours and the verdict.
#include "case1/case1_fixture.h"
#include "tests/support/verdict_expect.h"

namespace case1_test {
namespace {

constexpr int kGreen = 2, kRed = 12;

struct Answer {
  std::string kake2, d0, d1;
  int sign1;
  std::string d2, d3;
  int sign2;
};

struct Case {
  const char* what;
  int level;
  std::vector<double> problem;  // draws of the 出題 that sets the problem
  Answer answer;
  std::vector<std::string> captions;  // kekka1, tasi, kekka2, tase, kekka3
  std::vector<int> colours;           // kekka1, kekka2, kekka3
  bool right;
  bool raw = false;  // the texts stand in the boxes as given, never normalised
};

const std::vector<double> kX2PlusXMinus6 = {u_constant(3), u_constant(-2)};
const std::vector<double> k2X2Plus10XPlus12 = {u_constant(2), u_constant(3), u_g(2), u_k1_level3(1)};
const std::vector<double> kMinusX2MinusXPlus6 = {u_constant(3), u_constant(-2), u_g(-1), u_k1_level3(1)};

const std::vector<Case> kCases = {
    {"right",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "2", -1},
     {"", "＋", "", "－", "６"},
     {kGreen, kGreen, kGreen},
     true},
    {"factors swapped",
     1,
     kX2PlusXMinus6,
     {"", "", "2", -1, "", "3", 1},
     {"", "＋", "", "－", "６"},
     {kGreen, kGreen, kGreen},
     true},
    {"wrong signs",
     1,
     kX2PlusXMinus6,
     {"", "", "2", 1, "", "3", 1},
     {"", "＋", "５", "＋", "６"},
     {kGreen, kRed, kRed},
     false},
    {"x coefficient of the wrong sign",
     1,
     kX2PlusXMinus6,
     {"", "", "3", -1, "", "2", 1},
     {"", "－", "", "－", "６"},
     {kGreen, kRed, kGreen},
     false},
    {"an empty constant box reads 0",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "", 1},
     {"", "＋", "３", "＋", "０"},
     {kGreen, kRed, kRed},
     false},
    {"level 3: common factor in kake2",
     3,
     k2X2Plus10XPlus12,
     {"2", "", "2", 1, "", "3", 1},
     {"　２", "＋", "１０", "＋", "１２"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3: factor folded into a bracket",
     3,
     k2X2Plus10XPlus12,
     {"", "2", "4", 1, "", "3", 1},
     {"　２", "＋", "１０", "＋", "１２"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3: pa = -1 needs a negative factor",
     3,
     kMinusX2MinusXPlus6,
     {"", "", "3", 1, "", "2", -1},
     {"", "＋", "", "－", "６"},
     {kRed, kRed, kRed},
     false},
    {"level 3: pa = -1 with -1 typed into kake2",
     3,
     kMinusX2MinusXPlus6,
     {"-1", "", "3", 1, "", "2", -1},
     {"－", "－", "", "＋", "６"},
     {kGreen, kGreen, kGreen},
     true},
    {"a half-width - in d(0) reads -1",
     3,
     kMinusX2MinusXPlus6,
     {"", "-", "2", 1, "", "3", 1},
     {"－", "－", "", "＋", "６"},
     {kGreen, kGreen, kGreen},
     true,
     true},
    {"a half-width - in kake2 reads 0",
     3,
     kMinusX2MinusXPlus6,
     {"-", "", "3", 1, "", "2", -1},
     {"　０", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false,
     true},
    {"large results in half-width",
     3,
     kMinusX2MinusXPlus6,
     {"", "50", "12345", 1, "20", "1", 1},
     {" 1000", "＋", " 246950", "＋", " 12345"},
     {kRed, kRed, kRed},
     false},
    {"numbers beyond 32 bits are out of range, not wrapped",
     1,
     kX2PlusXMinus6,
     {"", "", "99999999999999999999999999999999999999", 1, "", "2", 1},
     {"", "＋", "桁あふれ", "＋", "桁あふれ"},
     {kGreen, kRed, kRed},
     false},
    {"products beyond 32 bits",
     1,
     kX2PlusXMinus6,
     {"", "", "70000", 1, "", "70000", 1},
     {"", "＋", " 140000", "＋", "桁あふれ"},
     {kGreen, kRed, kRed},
     false},
};

TEST_F(Case1Test, CheckRowColoursAndVerdict) {
  for (const Case& t : kCases) {
    open();
    rig.random.script(t.problem);
    if (t.level == 3)
      press(U't', t.problem);
    else
      press(U'a', t.problem);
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
    if (t.level >= 2) {
      fill(c("d", 0), a.d0);
      fill(c("d", 2), a.d2);
    }
    fill(c("d", 1), a.d1);
    fill(c("d", 3), a.d3);
    set_sign("FUGOU1", a.sign1);
    set_sign("FUGOU2", a.sign2);
    press(U'c');

    std::vector<std::string> captions = {c("kekka1").caption, c("tasi").caption, c("kekka2").caption,
                                         c("tase").caption, c("kekka3").caption};
    EXPECT_EQ(captions, t.captions) << t.what;
    std::vector<int> colours = {c("kekka1").fore, c("kekka2").fore, c("kekka3").fore};
    if (t.level == 1) colours[0] = t.colours[0];  // hidden at level 1
    EXPECT_EQ(colours, t.colours) << t.what;
    EXPECT_EQ(c("kekka1").visible, t.level >= 2) << t.what;
    for (const char* name : {"kekka2", "kekka3", "xxx", "xx", "tasi", "tase", "na"})
      EXPECT_TRUE(c(name).visible) << t.what << " " << name;
    drilltest::expect_verdict(rig, t.right, t.what);
    EXPECT_EQ(focused(), "syutudai") << t.what;
    press(U'm');
  }
}

TEST_F(Case1Test, TheScaleRisesThroughThreeOctavesWhileTheMessageWaits) {
  open({u_constant(3), u_constant(-2)});
  rig.term.enter(c("d", 1), "3");
  rig.term.enter(c("d", 3), "2");
  set_sign("FUGOU2", -1);
  press(U'c');
  std::vector<rt::Note> notes = rig.sound.all_notes();
  ASSERT_EQ(notes.size(), 21u);
  EXPECT_NEAR(notes.front().hz, 261.63, 0.01);
  EXPECT_NEAR(notes.back().hz, 1975.53, 0.01);
  for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_GT(notes[i].hz, notes[i - 1].hz);
  for (const rt::Note& n : notes) EXPECT_DOUBLE_EQ(n.seconds, 0.125);
  for (std::size_t i = 1; i < rig.sound.played.size(); ++i) EXPECT_TRUE(rig.sound.played[i].background);
  // The message box stood over the drill.
  ASSERT_EQ(rig.term.messages.size(), 1u);
  bool over = false;
  for (const std::string& row : rig.term.messages[0].screen)
    over |= row.find("正解です。") != std::string::npos;
  EXPECT_TRUE(over);
}

}  // namespace
}  // namespace case1_test
