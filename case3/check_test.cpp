// 展開 of the (x+a)(x-a) drill: the check row, its colours and the verdict.
#include "case3/case3_fixture.h"
#include "tests/support/verdict_expect.h"

namespace case3_test {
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

// 2x² - 2 at level 2.
const std::vector<double> k2X2Minus2 = {u_r1(1), u_g(2), u_k1_level2(1)};

const std::vector<Case> kCases = {
    {"all boxes empty",
     1,
     k9X2Minus4,
     {"", "", "", 1, "", "", -1},
     {"", "＋", "０", "＋", "０"},
     {kRed, kGreen, kRed},
     false},
    {"(3x+2)(3x-2)",
     1,
     k9X2Minus4,
     {"", "3", "2", 1, "3", "2", -1},
     {"　９", "＋", "０", "－", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"(3x-2)(3x+2): signs swapped",
     1,
     k9X2Minus4,
     {"", "3", "2", -1, "3", "2", 1},
     {"　９", "＋", "０", "－", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"(-3x+2)(-3x-2)",
     1,
     k9X2Minus4,
     {"", "-3", "2", 1, "-3", "2", -1},
     {"　９", "＋", "０", "－", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"both constants under ＋",
     1,
     k9X2Minus4,
     {"", "3", "2", 1, "3", "2", 1},
     {"　９", "＋", "１２", "＋", "４"},
     {kGreen, kRed, kRed},
     false},
    {"x coefficient of magnitude 1 is empty and red",
     1,
     k9X2Minus4,
     {"", "3", "2", 1, "", "1", -1},
     {"　３", "－", "", "－", "２"},
     {kRed, kRed, kRed},
     false},
    {"a constant of magnitude 1 shows as １",
     1,
     k9X2Minus4,
     {"", "3", "1", 1, "3", "1", -1},
     {"　９", "＋", "０", "－", "１"},
     {kGreen, kGreen, kRed},
     false},
    {"level 2 without the common factor",
     2,
     kMinus2X2Plus18,
     {"", "", "3", 1, "", "3", -1},
     {"", "＋", "０", "－", "９"},
     {kRed, kGreen, kRed},
     false},
    {"level 2: -2(x+3)(x-3)",
     2,
     kMinus2X2Plus18,
     {"-2", "", "3", 1, "", "3", -1},
     {"－２", "＋", "０", "＋", "１８"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 2: the factor folded into a bracket, (2x+2)(x-1)",
     2,
     k2X2Minus2,
     {"", "2", "2", 1, "", "1", -1},
     {"　２", "＋", "０", "－", "２"},
     {kGreen, kGreen, kGreen},
     true},
    {"a half-width - in d(0) reads -1: (-x+3)(2x+6)",
     2,
     kMinus2X2Plus18,
     {"", "-", "3", 1, "2", "6", 1},
     {"－２", "＋", "０", "＋", "１８"},
     {kGreen, kGreen, kGreen},
     true,
     true},
    {"a half-width - in kake2 reads 0",
     2,
     kMinus2X2Plus18,
     {"-", "", "3", 1, "", "3", -1},
     {"　０", "＋", "０", "＋", "０"},
     {kRed, kGreen, kRed},
     false,
     true},
    {"large results in half-width",
     1,
     k9X2Minus4,
     {"", "50", "12345", 1, "20", "1", 1},
     {" 1000", "＋", " 246950", "＋", " 12345"},
     {kRed, kRed, kRed},
     false},
    {"numbers beyond 32 bits are out of range, not wrapped",
     1,
     k9X2Minus4,
     {"", "3", "99999999999999999999999999", 1, "3", "2", -1},
     {"　９", "＋", "桁あふれ", "－", "桁あふれ"},
     {kGreen, kRed, kRed},
     false},
    {"a product beyond 32 bits",
     1,
     k9X2Minus4,
     {"", "", "70000", 1, "", "70000", -1},
     {"", "＋", "０", "－", "桁あふれ"},
     {kRed, kGreen, kRed},
     false},
};

TEST_F(Case3Test, CheckRowColoursAndVerdict) {
  for (const Case& t : kCases) {
    open_at(t.level, t.problem);
    rig.sound.clear();
    rig.term.messages.clear();
    const Answer& a = t.answer;
    auto fill = [&](rt::Control& box, const std::string& text) {
      if (t.raw)
        box.text = text;
      else
        rig.term.enter(box, text);
    };
    if (t.level == 2) fill(c("kake2"), a.kake2);
    fill(c("d", 0), a.d0);
    fill(c("d", 1), a.d1);
    fill(c("d", 2), a.d2);
    fill(c("d", 3), a.d3);
    set_sign("FUGOU1", a.sign1);
    set_sign("FUGOU2", a.sign2);
    press(U'c');

    std::vector<std::string> captions = {c("kekka1").caption, c("tasi").caption, c("kekka2").caption,
                                         c("tase").caption, c("kekka3").caption};
    EXPECT_EQ(captions, t.captions) << t.what;
    EXPECT_EQ((std::vector<int>{c("kekka1").fore, c("kekka2").fore, c("kekka3").fore}), t.colours) << t.what;
    for (const char* name : {"kekka1", "kekka2", "kekka3", "xxx", "xx", "tasi", "tase", "na"})
      EXPECT_TRUE(c(name).visible) << t.what << " " << name;
    for (const char* name : {"kekka1", "kekka2", "kekka3"})
      EXPECT_TRUE(c(name).enabled) << t.what << " " << name;
    drilltest::expect_verdict(rig, t.right, t.what);
    EXPECT_EQ(focused(), "syutudai") << t.what;
    // 展開 changes nothing of the problem.
    EXPECT_EQ(std::make_tuple(vars().pb, vars().question_count()), std::make_tuple(0, 1)) << t.what;
    press(U'm');
  }
}

TEST_F(Case3Test, TheScalePlaysInTheBackgroundWhileTheMessageWaits) {
  open(k9X2Minus4);
  rig.term.enter(c("d", 0), "3");
  rig.term.enter(c("d", 1), "2");
  rig.term.enter(c("d", 2), "3");
  rig.term.enter(c("d", 3), "2");
  rig.sound.clear();
  press(U'c');
  std::vector<std::string> music;
  for (auto& p : rig.sound.played) music.push_back(p.music[0] == 'X' ? "X" : p.music);
  EXPECT_EQ(music, (std::vector<std::string>{"L16", "MBO 0", "X", "MBO 1", "X", "MBO 2", "X"}));
  std::vector<rt::Note> notes = rig.sound.all_notes();
  ASSERT_EQ(notes.size(), 21u);
  for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_GT(notes[i].hz, notes[i - 1].hz) << i;
  for (std::size_t i = 1; i < rig.sound.played.size(); ++i) EXPECT_TRUE(rig.sound.played[i].background) << i;
  // The check row is on screen under the message.
  ASSERT_EQ(rig.term.messages.size(), 1u);
  std::string under;
  for (const std::string& row : rig.term.messages[0].screen) under += row;
  EXPECT_NE(under.find("検算"), std::string::npos);
  // Each press checks again and rewards again.
  press(U'c');
  EXPECT_EQ(rig.term.messages.size(), 2u);
  EXPECT_EQ(focused(), "syutudai");
}

TEST_F(Case3Test, TheFactorOutRowIsNeverRead) {
  open_at(2, kMinus2X2Plus18);
  rig.term.enter(c("kake2"), "-2");
  rig.term.enter(c("d", 1), "3");
  rig.term.enter(c("d", 3), "3");
  for (const char* box : {"kake", "a2", "a4"}) rig.term.enter(c(box), "5");
  for (int clicks = 0; clicks < 2; ++clicks) {
    rig.term.messages.clear();
    press(U'c');
    EXPECT_EQ(rig.term.messages.size(), 1u) << "kigou2 " << c("kigou2").caption;
    rig.term.click(c("kigou2"));
  }
}

}  // namespace
}  // namespace case3_test
