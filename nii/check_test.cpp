// 展開 of the mixed drill: reading either answer form, the check row, its
// colours, the wrong-form step and the verdict.
#include "nii/nii_fixture.h"

namespace nii_test {
namespace {

constexpr int kGreen = 2, kRed = 12;

enum Outcome { kRight, kWrong, kWrongForm };

struct Answer {
  std::string kake2, d0, d1;
  int sign1;
  std::string d2, d3;
  int sign2;
  bool squared;  // NIJYOU pressed after filling the boxes
};

struct Case {
  const char* what;
  int level;
  std::vector<double> problem;  // draws of the 出題 that sets the problem
  Answer answer;
  std::vector<std::string> captions;  // kekka1, tasi, kekka2, tase, kekka3
  std::vector<int> colours;           // kekka1, kekka2, kekka3
  Outcome outcome;
  bool raw = false;  // the texts stand in the boxes as given, never normalised
};

const std::vector<double> kX2Plus6XPlus9 = problem(3, 5, 1);
const std::vector<double> kX2PlusXMinus6 = problem(3, -2, 0);
const std::vector<double> kX2Minus9 = problem(3, 5, 2);
const std::vector<double> k4X2Plus12XPlus9 = problem(3, -7, 1, {u_k2(3), u_k2(2)});
const std::vector<double> kMinusX2Minus5XMinus6 = problem(2, 3, 0, {u_m(-1), u_k3(1)});
const std::vector<double> k2X2Plus12XPlus18 = problem(3, 5, 1, {u_m(2), u_k3(1)});

const std::vector<int> kAllGreen = {kGreen, kGreen, kGreen};

const std::vector<Case> kCases = {
    {"perfect square as two factors: right, but the wrong form",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "3", 1, false},
     {"", "＋", "６", "＋", "９"},
     kAllGreen,
     kWrongForm},
    {"perfect square in the squared form",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "", 1, true},
     {"", "＋", "６", "＋", "９"},
     kAllGreen,
     kRight},
    {"the squared form ignores d(3) and FUGOU2",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "5", -1, true},
     {"", "＋", "６", "＋", "９"},
     kAllGreen,
     kRight},
    {"the squared form ignores d(2), d(3) and FUGOU2",
     2,
     k4X2Plus12XPlus9,
     {"", "2", "3", 1, "7", "5", -1, true},
     {"　４", "＋", "１２", "＋", "９"},
     kAllGreen,
     kRight},
    {"level 2 perfect square as two factors",
     2,
     k4X2Plus12XPlus9,
     {"", "2", "3", 1, "2", "3", 1, false},
     {"　４", "＋", "１２", "＋", "９"},
     kAllGreen,
     kWrongForm},
    {"perfect square answered wrongly as two factors: only the tone",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "2", 1, false},
     {"", "＋", "５", "＋", "６"},
     {kGreen, kRed, kRed},
     kWrong},
    {"a general product in the squared form gives the square of the first factor",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "2", -1, true},
     {"", "＋", "６", "＋", "９"},
     {kGreen, kRed, kRed},
     kWrong},
    {"general product as two factors",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "2", -1, false},
     {"", "＋", "", "－", "６"},
     kAllGreen,
     kRight},
    {"difference of squares as two factors",
     1,
     kX2Minus9,
     {"", "", "3", 1, "", "3", -1, false},
     {"", "＋", "０", "－", "９"},
     kAllGreen,
     kRight},
    {"difference of squares in the squared form",
     1,
     kX2Minus9,
     {"", "", "3", -1, "", "3", 1, true},
     {"", "－", "６", "＋", "９"},
     {kGreen, kRed, kRed},
     kWrong},
    {"an empty d(1) reads 0",
     1,
     kX2Plus6XPlus9,
     {"", "", "", 1, "", "3", 1, false},
     {"", "＋", "３", "＋", "０"},
     {kGreen, kRed, kRed},
     kWrong},
    {"level 3: -x²-5x-6 as (x-6)(x+1)",
     3,
     kMinusX2Minus5XMinus6,
     {"", "", "6", -1, "", "1", 1, false},
     {"", "－", "５", "－", "６"},
     {kRed, kGreen, kGreen},
     kWrong},
    {"level 3: -1 typed into kake2 becomes － and turns every sign",
     3,
     kMinusX2Minus5XMinus6,
     {"-1", "", "2", 1, "", "3", 1, false},
     {"－", "－", "５", "－", "６"},
     kAllGreen,
     kRight},
    {"level 3: a half-width - in d(0) reads -1",
     3,
     kMinusX2Minus5XMinus6,
     {"", "-", "2", -1, "", "3", 1, false},
     {"－", "－", "５", "－", "６"},
     kAllGreen,
     kRight,
     true},
    {"level 3: a half-width - in kake2 reads 0",
     3,
     kMinusX2Minus5XMinus6,
     {"-", "", "2", 1, "", "3", 1, false},
     {"　０", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     kWrong,
     true},
    {"level 3: perfect square with a common factor, squared",
     3,
     k2X2Plus12XPlus18,
     {"2", "", "3", 1, "", "", 1, true},
     {"　２", "＋", "１２", "＋", "１８"},
     kAllGreen,
     kRight},
    {"level 3: the same as 2(x+3)(x+3)",
     3,
     k2X2Plus12XPlus18,
     {"2", "", "3", 1, "", "3", 1, false},
     {"　２", "＋", "１２", "＋", "１８"},
     kAllGreen,
     kWrongForm},
    {"level 3: the same as (2x+6)(x+3)",
     3,
     k2X2Plus12XPlus18,
     {"", "2", "6", 1, "", "3", 1, false},
     {"　２", "＋", "１２", "＋", "１８"},
     kAllGreen,
     kWrongForm},
    {"large results in half-width",
     3,
     kMinusX2Minus5XMinus6,
     {"", "50", "12345", 1, "20", "1", 1, false},
     {" 1000", "＋", " 246950", "＋", " 12345"},
     {kRed, kRed, kRed},
     kWrong},
    {"products beyond 32 bits are out of range, not wrapped",
     1,
     kX2PlusXMinus6,
     {"", "", "70000", 1, "", "70000", 1, false},
     {"", "＋", " 140000", "＋", "桁あふれ"},
     {kGreen, kRed, kRed},
     kWrong},
    {"numbers beyond 32 bits squared",
     1,
     kX2Plus6XPlus9,
     {"", "", "99999999999999999999999999999999999999", 1, "", "", 1, true},
     {"", "＋", "桁あふれ", "＋", "桁あふれ"},
     {kGreen, kRed, kRed},
     kWrong},
};

TEST_F(NiiTest, CheckRowColoursWrongFormAndVerdict) {
  for (const Case& t : kCases) {
    open();
    press(t.level == 2 ? U'u' : t.level == 3 ? U't' : U'a', t.problem);
    ASSERT_EQ(rig.random.remaining(), 0u) << t.what;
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
    if (a.squared) press(U'p');
    ASSERT_EQ(vars().sqans, a.squared ? 1 : 0) << t.what;
    rig.sound.clear();
    rig.term.messages.clear();
    press(U'c');

    std::vector<std::string> captions = {c("kekka1").caption, c("tasi").caption, c("kekka2").caption,
                                         c("tase").caption, c("kekka3").caption};
    EXPECT_EQ(captions, t.captions) << t.what;
    // kekka1 is coloured and counts at level 1 too, where it stays hidden.
    std::vector<int> colours = {c("kekka1").fore, c("kekka2").fore, c("kekka3").fore};
    EXPECT_EQ(colours, t.colours) << t.what;
    EXPECT_EQ(c("kekka1").visible, t.level >= 2) << t.what;
    for (const char* name : {"kekka2", "kekka3", "xxx", "xx", "tasi", "tase", "na"})
      EXPECT_TRUE(c(name).visible) << t.what << " " << name;
    std::vector<std::string> messages;
    for (auto& m : rig.term.messages) messages.push_back(m.text);
    if (t.outcome == kRight) {
      EXPECT_EQ(messages, std::vector<std::string>{"正解です。"}) << t.what;
      std::vector<std::string> music;
      for (auto& p : rig.sound.played) music.push_back(p.music[0] == 'X' ? "X" : p.music);
      EXPECT_EQ(music, (std::vector<std::string>{"L16", "MBO 0", "X", "MBO 1", "X", "MBO 2", "X"})) << t.what;
      EXPECT_EQ(rig.sound.all_notes().size(), 21u) << t.what;
      EXPECT_TRUE(rig.sound.tones.empty()) << t.what;
    } else {
      EXPECT_EQ(messages, t.outcome == kWrongForm ? std::vector<std::string>{"型が違います"}
                                                  : std::vector<std::string>{})
          << t.what;
      ASSERT_EQ(rig.sound.tones.size(), 1u) << t.what;
      EXPECT_EQ(rig.sound.tones[0].hz, 220);
      EXPECT_EQ(rig.sound.tones[0].ticks, 5);
      EXPECT_TRUE(rig.sound.played.empty()) << t.what;
    }
    EXPECT_EQ(focused(), "syutudai") << t.what;
    // 展開 changes no module variable.
    EXPECT_EQ(std::make_tuple(vars().ansform, vars().sqans),
              std::make_tuple(a.squared ? -1 : 1, a.squared ? 1 : 0));
    press(U'm');
  }
}

TEST_F(NiiTest, AfterTheWrongFormTheToggleAndASecondPressGiveTheScale) {
  open();
  press(U'a', kX2Plus6XPlus9);
  rig.term.enter(c("d", 1), "3");
  rig.term.enter(c("d", 3), "3");
  press(U'c');
  ASSERT_EQ(rig.term.messages.size(), 1u);
  EXPECT_EQ(rig.term.messages[0].text, "型が違います");
  bool shown = false;
  for (const std::string& row : rig.term.messages[0].screen)
    shown |= row.find("型が違います") != std::string::npos;
  EXPECT_TRUE(shown);
  // The toggle keeps the check row; the next press reads the squared form.
  press(U'p');
  EXPECT_TRUE(c("kekka2").visible);
  EXPECT_EQ(c("kekka3").caption, "９");
  rig.sound.clear();
  press(U'c');
  ASSERT_EQ(rig.term.messages.size(), 2u);
  EXPECT_EQ(rig.term.messages[1].text, "正解です。");
  EXPECT_EQ(rig.sound.all_notes().size(), 21u);
  EXPECT_TRUE(rig.sound.tones.empty());
}

}  // namespace
}  // namespace nii_test
