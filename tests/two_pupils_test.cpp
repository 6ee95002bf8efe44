// Two pupils on one thread: two run times, each with its own forms, screen
// and sounds, their events interleaved as a server would deliver them. The
// run time never waits, so a message box open for one pupil holds up nobody.
#include <gtest/gtest.h>

#include <string>

#include "backends/headless.h"
#include "drill/live_drill.h"
#include "forms/registry.h"
#include "runtime/text.h"

namespace {

using rt::InputEvent;
using rt::Key;

// A pupil whose events the test hands to the run time one by one.
struct Pupil {
  explicit Pupil(int seconds) {
    forms::register_forms(rig.rt, &live);
    rig.clock.set_seconds(seconds);
    rig.rt.show("Kaisi");
    rig.rt.present();
  }
  void key(const InputEvent& e) { rig.rt.dispatch(e); }
  void alt(char32_t letter) { key(InputEvent::alt(letter)); }
  void type_into(const std::string& box, int index, const std::string& text) {
    const rt::Control& c = (*rig.rt.active())(box, index);
    key(InputEvent::click(1 + c.top + c.height / 2, 1 + c.left + c.width / 2));
    for (char32_t ch : rt::utf8_decode(text)) key(InputEvent::character(ch));
  }
  std::string row(int r) { return rig.rt.screen().row_text(r); }
  const drill::DrillState& drill() { return *live.shown(rig.rt); }
  drill::LiveDrill live;
  rt::HeadlessRig rig;
};

TEST(TwoPupils, InterleavedEventsKeepTwoRunTimesApart) {
  Pupil a(56), b(7);
  a.alt(U'a');  // (x＋a)(x＋b): x² ＋ ４x ＋ ３ at second 56
  b.alt(U'd');  // the mixed drill
  ASSERT_EQ(a.rig.rt.active()->name(), "case1");
  ASSERT_EQ(b.rig.rt.active()->name(), "nii");
  const std::string b_problem = b.row(2);

  // Pupil a answers right: the message box opens and stays open on a's screen.
  a.type_into("d", 1, "1");
  b.type_into("d", 1, "9");
  a.type_into("d", 3, "3");
  a.alt(U'c');
  ASSERT_TRUE(a.rig.rt.modal_open());
  EXPECT_FALSE(b.rig.rt.modal_open());
  EXPECT_FALSE(a.rig.sound.played.empty()) << "a's scale";

  // Meanwhile pupil b goes on: a wrong answer, its own tone, its own screen.
  b.alt(U'c');
  EXPECT_FALSE(b.rig.rt.modal_open());
  EXPECT_EQ(b.rig.sound.tones.size(), 1u);
  EXPECT_TRUE(b.rig.sound.played.empty()) << "a's scale reached b";
  EXPECT_EQ(a.rig.sound.tones.size(), 0u) << "b's tone reached a";
  EXPECT_EQ(b.row(2), b_problem);
  EXPECT_NE(a.rig.rt.screen().row_text(11).find("正解です。"), std::string::npos) << a.rig.term.screen_text();
  EXPECT_EQ(b.rig.term.screen_text().find("正解です。"), std::string::npos);

  // Keys for a while its box is up go to the box only; Enter closes it and
  // the focus goes on to 出題, as it does for a pupil alone.
  a.key(InputEvent::of(Key::Tab));
  EXPECT_TRUE(a.rig.rt.modal_open());
  a.key(InputEvent::of(Key::Enter));
  EXPECT_FALSE(a.rig.rt.modal_open());
  EXPECT_EQ(a.rig.rt.active()->focused()->name, "syutudai");
  EXPECT_EQ(a.drill().qnum1, 1);
  EXPECT_EQ(b.drill().qnum1, 1);
  b.alt(U'a');
  EXPECT_EQ(b.drill().qnum1, 2);
  EXPECT_EQ(a.drill().qnum1, 1) << "b's 出題 counted for a";
}

}  // namespace
