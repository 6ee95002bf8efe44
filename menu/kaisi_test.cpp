// The start menu in the headless backend.
#include <gtest/gtest.h>

#include "backends/headless.h"
#include "forms/registry.h"
#include "runtime/text.h"

namespace {

// Each test starts with its own rig, every form registered and the menu already shown, so the
// focus is on Command1.
class KaisiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  // Follows the active form to its focused control, so a form must be showing and have the focus
  // somewhere.
  std::string focused() { return rig.rt.active()->focused()->name; }
  rt::HeadlessRig rig;
};

// The whole screen is tests/golden/Kaisi.screen; here what the text
// does not show.
TEST_F(KaisiTest, FocusedButtonIsMarkedAndAccessLettersUnderlined) {
  // The focused first button is drawn marked: reverse colours on its caption.
  const rt::ScreenBuffer& s = rig.rt.screen();
  EXPECT_EQ(s.at(4, 30).bg, 7);
  EXPECT_EQ(s.at(8, 30).bg, 0);
  // The access letters are underlined.
  int a_col = rt::text_width("║                        ║（ｘ＋ａ）（ｘ＋ｂ）型(");
  EXPECT_EQ(s.at(4, a_col).ch, U'A');
  EXPECT_TRUE(s.at(4, a_col).attr & rt::kAttrUnderline);
}

TEST_F(KaisiTest, TabOrderIsTopToBottomAndWraps) {
  std::vector<std::string> seen{focused()};
  // Five steps from the first of five buttons lead back to it, so six names are collected and the
  // last repeats the first.
  for (int i = 0; i < 5; ++i) {
    rig.term.key(rt::Key::Tab);
    seen.push_back(focused());
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"Command1", "Command2", "Command3", "NII2", "OWARI", "Command1"}));
  // The loop left the focus on Command1, so one step back has to wrap to the last button.
  rig.term.key(rt::Key::BackTab);
  EXPECT_EQ(focused(), "OWARI");
}

TEST_F(KaisiTest, AltXAndEnterOnOwariEndTheProgram) {
  // The access letter works without moving the focus first, and in lower case although the caption
  // marks a capital X.
  rig.term.alt(U'x');
  EXPECT_TRUE(rig.rt.ended());
  // The first program has ended, so the Enter path needs a fresh rig. One step back from Command1
  // reaches OWARI.
  rt::HeadlessRig other;
  forms::register_forms(other.rt);
  other.rt.show("Kaisi");
  other.term.key(rt::Key::BackTab);
  other.term.key(rt::Key::Enter);
  EXPECT_TRUE(other.rt.ended());
}

}  // namespace
