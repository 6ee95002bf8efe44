// The forms run time on a small test form, driven through the headless backend.
#include <gtest/gtest.h>

#include "backends/headless.h"
#include "runtime/text.h"

namespace {

using rt::ControlKind;
using rt::Event;
using rt::Key;

const rt::FormSpec& test_spec() {
  static const rt::FormSpec spec{.name = "test",
                                 .caption = "テスト",
                                 .frame = rt::Frame::Single,
                                 .controls = {
                                     rt::label("title", 0, 0, 1, 10, "ラベル").tab(0),
                                     rt::button("go", 2, 2, 3, 12, "実行(&G)").tab(3),
                                     rt::text_box("d(0)", 6, 2, 3, 6).framed().tab(1),
                                     rt::text_box("d(1)", 6, 10, 3, 6).framed().tab(2),
                                     rt::button("hidden", 10, 2, 3, 12, "隠(&H)").hidden().tab(4),
                                     rt::button("off", 10, 20, 3, 12, "無効(&O)").disabled().tab(5),
                                     rt::button("msg", 14, 2, 3, 12, "通知(&M)").tab(6),
                                     rt::button("away", 14, 20, 3, 12, "戻る(&B)").tab(7),
                                 }};
  return spec;
}

const rt::FormSpec& other_spec() {
  static const rt::FormSpec spec{.name = "other",
                                 .caption = "別",
                                 .frame = rt::Frame::Single,
                                 .controls = {rt::button("back", 2, 2, 3, 12, "戻る(&B)").tab(0)}};
  return spec;
}

const rt::FormSpec& buttons_spec() {
  static const rt::FormSpec spec{.name = "buttons",
                                 .caption = "ボタン",
                                 .frame = rt::Frame::Single,
                                 .controls = {
                                     rt::button("beep", 2, 2, 3, 12, "音(&P)").tab(0),
                                     rt::button("scale", 6, 2, 3, 12, "音階(&S)").tab(1),
                                     rt::button("both", 10, 2, 3, 12, "両方(&W)").tab(2),
                                     rt::button("stay", 2, 20, 3, 12, "残る(&R)").tab(3),
                                     rt::button("quit", 6, 20, 3, 12, "終了(&X)").tab(4),
                                     rt::text_box("name", 10, 20, 3, 12).framed().tab(5),
                                 }};
  return spec;
}

// Sounds: a tone, a scale in several strings, or both from one click. Ways
// out: a button that ends the program and one that does not.
class ButtonsModule : public rt::FormModule {
 public:
  ButtonsModule(rt::Runtime& r, rt::Form& f) : FormModule(r, f) {
    on_click("beep", [this] { rt().tone(220, 5); });
    on_click("scale", [this] { scale(); });
    on_click("both", [this] {
      rt().tone(220, 5);
      scale();
    });
    on_click("stay", [this] { ++stays; });
    on_click_end("quit");
  }
  int stays = 0;

 private:
  void scale() {
    rt().play("L16");
    for (const char* octave : {"MBO 0", "MBO 1"}) {
      rt().play(octave);
      rt().play("CDEFGAB");
    }
  }
};

// A run time showing the form of ButtonsModule.
struct ButtonsRig {
  rt::HeadlessRig r;
  ButtonsModule* module = nullptr;
  ButtonsRig() {
    r.rt.register_form(buttons_spec(), [this](rt::Runtime& x, rt::Form& f) {
      auto m = std::make_unique<ButtonsModule>(x, f);
      module = m.get();
      return m;
    });
    r.rt.show("buttons");
  }
  rt::Form& form() { return *r.rt.form("buttons"); }
};

// Records every event it gets, so tests can check their order.
struct Log {
  std::vector<std::string> events;
  int loads = 0;
};

class TestModule : public rt::FormModule {
 public:
  TestModule(rt::Runtime& r, rt::Form& f, Log& log) : FormModule(r, f), log_(log) {
    on_load([this] {
      ++log_.loads;
      counter = 0;
      log_.events.push_back("Load");
    });
    for (const char* n : {"go", "hidden", "off"})
      on_click(n, [this, n] {
        ++counter;
        log_.events.push_back(std::string("Click ") + n);
      });
    on_click("msg", [this] { rt().msgbox("こんにちは", [this] { log_.events.push_back("after msgbox"); }); });
    on_click("away", [this] {
      rt().unload("test");
      rt().show("other");
    });
    on("d", Event::GotFocus, [this](rt::EventArgs& a) { note("Got", a); });
    on("d", Event::LostFocus, [this](rt::EventArgs& a) { note("Lost", a); });
    on("d", Event::KeyPress, [this](rt::EventArgs& a) {
      if (a.key_ascii == 13) note("Enter", a);
    });
  }
  int counter = 0;

 private:
  void note(const char* what, rt::EventArgs& a) { log_.events.push_back(what + std::to_string(a.index)); }
  Log& log_;
};

class OtherModule : public rt::FormModule {
 public:
  OtherModule(rt::Runtime& r, rt::Form& f) : FormModule(r, f) {
    on_click("back", [this] {
      rt().hide("other");
      rt().show("test");
    });
  }
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.rt.register_form(
        test_spec(), [this](rt::Runtime& r, rt::Form& f) { return std::make_unique<TestModule>(r, f, log); });
    rig.rt.register_form(other_spec(),
                         [](rt::Runtime& r, rt::Form& f) { return std::make_unique<OtherModule>(r, f); });
    rig.rt.show("test");
  }
  rt::Form& form() { return *rig.rt.form("test"); }
  std::string focused() {
    rt::Control* c = rig.rt.active()->focused();
    return c ? c->name + (c->index >= 0 ? "(" + std::to_string(c->index) + ")" : "") : "";
  }
  Log log;
  rt::HeadlessRig rig;
};

TEST_F(RuntimeTest, TabFollowsTabIndexSkippingHiddenAndDisabledAndWraps) {
  EXPECT_EQ(log.loads, 1);
  EXPECT_EQ(focused(), "d(0)");  // lowest TabIndex among focusable controls
  std::vector<std::string> forward;
  for (int i = 0; i < 5; ++i) {
    rig.term.key(Key::Tab);
    forward.push_back(focused());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"d(1)", "go", "msg", "away", "d(0)"}));
  rig.term.key(Key::BackTab);
  EXPECT_EQ(focused(), "away");
  // Showing a hidden control puts it into the order.
  form()("hidden").visible = true;
  rig.term.key(Key::BackTab);
  rig.term.key(Key::BackTab);
  EXPECT_EQ(focused(), "hidden");
}

TEST_F(RuntimeTest, FocusEventsComeInOrderAndFocusLeavingAControlThatDisappears) {
  rig.term.key(Key::Tab);
  rig.term.key(Key::Tab);
  EXPECT_EQ(log.events, (std::vector<std::string>{"Load", "Got0", "Lost0", "Got1", "Lost1"}));
  rig.rt.set_focus(form()("d", 1));
  form()("d", 1).visible = false;
  rig.term.key(Key::None);  // any event lets the run time repair the focus
  EXPECT_EQ(focused(), "go");
}

TEST_F(RuntimeTest, AccessKeysClickVisibleEnabledButtonsOnly) {
  struct Case {
    rt::InputEvent event;
    int clicks;
  };
  auto* module_counter = [&] { return &log.events; }();
  std::vector<Case> cases = {
      {rt::InputEvent::alt(U'g'), 1},  // Alt+G
      {rt::InputEvent::alt(U'G'), 1},  // either case
      {rt::InputEvent::alt(U'h'), 0},  // hidden button
      {rt::InputEvent::alt(U'o'), 0},  // disabled button
      {rt::InputEvent::alt(U'z'), 0},  // no such key
  };
  for (const Case& c : cases) {
    std::size_t before = module_counter->size();
    rig.term.send({c.event});
    int clicks = 0;
    for (std::size_t i = before; i < module_counter->size(); ++i)
      if ((*module_counter)[i].rfind("Click", 0) == 0) ++clicks;
    EXPECT_EQ(clicks, c.clicks) << rt::utf8_encode(c.event.ch);
  }
  // A plain letter is an access key while a button has the focus, but text in a box.
  rig.rt.set_focus(form()("go"));
  rig.term.type("g");
  EXPECT_EQ(log.events.back(), "Click go");
  rig.rt.set_focus(form()("d", 0));
  rig.term.type("g");
  EXPECT_EQ(form()("d", 0).text, "g");
}

TEST_F(RuntimeTest, ClickingAButtonLeavesTheBoxFirst) {
  rig.term.click(form()("d", 1));
  EXPECT_EQ(focused(), "d(1)");
  rig.term.click(form()("go"));
  EXPECT_EQ(focused(), "go");
  std::vector<std::string> tail(log.events.end() - 2, log.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Lost1", "Click go"}));
  // Clicks on hidden or disabled buttons do nothing.
  std::size_t n = log.events.size();
  rig.term.click(form()("off"));
  rig.term.click_cell(11, 5);  // where the hidden button would be
  EXPECT_EQ(log.events.size(), n);
}

TEST_F(RuntimeTest, TextBoxEditing) {
  rt::Control& box = form()("d", 0);
  rig.term.type("12");
  rig.term.key(Key::Home);
  rig.term.type("－");
  rig.term.key(Key::End);
  rig.term.key(Key::Backspace);
  rig.term.key(Key::Left);
  rig.term.key(Key::Delete);
  EXPECT_EQ(box.text, "－");
  rig.term.send({rt::InputEvent::paste("3\x1b[31m4\n5")});
  EXPECT_EQ(box.text, "－3[31m45");  // control characters never enter a box
  rig.term.key(Key::Enter);
  EXPECT_EQ(log.events.back(), "Enter0");
  // A long run stays bounded.
  rig.term.type(std::string(1000, '9'));
  EXPECT_LE(rt::utf8_decode(box.text).size(), 255u);
}

// A typed character goes in where the cursor stands, counted in characters,
// whatever the text holds; a text that is not valid UTF-8 is made valid.
TEST_F(RuntimeTest, TypingGoesInAtTheCursorWhateverTheTextHolds) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t cursor;
    std::string want;
    std::size_t want_cursor;
  };
  const Case cases[] = {
      {"empty", "", 0, "5", 1},
      {"between full-width letters", "ａｂ", 1, "ａ5ｂ", 2},
      {"at the start", "ａｂ", 0, "5ａｂ", 1},
      {"a cursor beyond the text: at its end", "12", 7, "125", 3},
      {"a replacement character as it is", "\xEF\xBF\xBD", 1,
       "\xEF\xBF\xBD"
       "5",
       2},
      {"an invalid byte becomes a replacement character",
       "\xFF"
       "1",
       1,
       "\xEF\xBF\xBD"
       "51",
       2},
      {"a full box takes no more", std::string(255, '7'), 255, std::string(255, '7'), 255},
  };
  rt::Control& box = form()("d", 0);
  for (const Case& c : cases) {
    box.text = c.text;
    box.cursor = c.cursor;
    rig.term.type("5");
    EXPECT_EQ(box.text, c.want) << c.what;
    EXPECT_EQ(box.cursor, c.want_cursor) << c.what;
  }
}

// What a text box shows of its text, and where the cursor stands, as the
// pupil sees them: d(0) is 4 columns wide inside its border.
TEST_F(RuntimeTest, TextBoxShowsItsTextFromTheStartAndScrollsOnlyWhenItMust) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<Key> keys;  // after typing
    bool leave;             // Tab to d(1) at the end
    std::string shown;      // the box's four columns
    int cursor_col;         // on screen, when it keeps the focus
  };
  constexpr int kRow = 8, kLeft = 4;  // the box's inside on screen
  const std::vector<Case> cases = {
      {"fits", "12", {}, false, "12  ", kLeft + 2},
      {"fills it: the cursor stays on the last column", "１２", {}, false, "１２", kLeft + 3},
      {"too long: scrolled to keep the cursor", "12345", {}, false, "2345", kLeft + 3},
      {"too long, left: shown from the start", "12345", {}, true, "1234", -1},
      {"too wide once left: full-width forms shown narrow", "－１２３", {}, true, "-123", -1},
      {"still too wide: cut at the edge, never half a character", "漢字漢", {}, true, "漢字", -1},
      {"too wide while typing: kept full width", "－１２３", {}, false, "２３", kLeft + 3},
      {"cursor moved back: scrolled back", "12345", {Key::Left, Key::Left}, false, "1234", kLeft + 3},
      {"Home", "123456", {Key::Home}, false, "1234", kLeft},
      {"shorter again: scrolled back", "１２３", {Key::Backspace}, false, "１２", kLeft + 3},
      {"emptied",
       "12345",
       {Key::Backspace, Key::Backspace, Key::Backspace, Key::Backspace, Key::Backspace},
       false,
       "    ",
       kLeft},
  };
  for (const Case& t : cases) {
    rig.rt.set_focus(form()("go"));
    rig.term.click(form()("d", 0));
    form()("d", 0).text.clear();
    rig.term.type(t.typed);
    for (Key k : t.keys) rig.term.key(k);
    if (t.leave) rig.term.key(Key::Tab);
    const rt::ScreenBuffer& s = rig.rt.screen();
    std::string shown;
    for (int col = kLeft; col < kLeft + 4; ++col)
      if (s.at(kRow, col).ch != rt::kWideTail) shown += rt::utf8_encode(s.at(kRow, col).ch);
    EXPECT_EQ(shown, t.shown) << t.what;
    if (t.leave)
      EXPECT_EQ(rig.rt.cursor().row, 8) << t.what << ": the cursor went to d(1) on the same row";
    else
      EXPECT_EQ(rig.rt.cursor().col, t.cursor_col) << t.what;
  }
}

// Only characters whose width every common terminal agrees on go into a box.
TEST_F(RuntimeTest, TextBoxDropsCharactersOfUncertainWidth) {
  rt::Control& box = form()("d", 0);
  const std::vector<std::string> dropped = {
      "☔", "⌚", "🚀", "\uFE0F", "\u0301", "\u200D", "\U000E0041", "é", "\u00B2", "\uE0AE",
  };
  for (const std::string& ch : dropped) {
    box.text.clear();
    rig.term.type("1" + ch + "2");
    rig.term.send({rt::InputEvent::paste("3" + ch)});
    EXPECT_EQ(box.text, "123") << "U+" << std::hex << static_cast<unsigned>(rt::utf8_decode(ch).front());
  }
  box.text.clear();
  const std::string kept = "-+1０－＋ｱア漢　−‐‑–﹣ーｰ";
  rig.term.type(kept);
  EXPECT_EQ(box.text, kept);
}

TEST_F(RuntimeTest, TheMessageBoxsOKUnderlinesNoLetterForNoLetterDismissesIt) {
  rig.rt.msgbox("こんにちは", nullptr);
  rig.rt.present();
  const rt::ScreenBuffer& s = rig.rt.screen();
  int ok_row = -1;
  for (int r = 0; r < rt::kRows; ++r)
    if (s.row_text(r).find("OK") != std::string::npos) ok_row = r;
  ASSERT_GE(ok_row, 0);
  for (int c = 0; c < rt::kCols; ++c)
    EXPECT_FALSE(s.at(ok_row, c).attr & rt::kAttrUnderline) << "column " << c;
  rig.rt.dispatch(rt::InputEvent::character(U'o'));
  rig.rt.dispatch(rt::InputEvent::alt(U'o'));
  EXPECT_TRUE(rig.rt.modal_open());
  rig.rt.dispatch(rt::InputEvent::of(Key::Enter));
  EXPECT_FALSE(rig.rt.modal_open());
}

TEST_F(RuntimeTest, MessageBoxIsModalAndTheHandlerResumesAfterIt) {
  rig.rt.set_focus(form()("msg"));
  // While the box is up, Tab and access keys do nothing; Space dismisses it.
  rig.term.send({rt::InputEvent::of(Key::Enter), rt::InputEvent::of(Key::Tab), rt::InputEvent::alt(U'g'),
                 rt::InputEvent::character(U' ')});
  EXPECT_EQ(log.events.back(), "after msgbox");
  EXPECT_EQ(focused(), "msg");
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "Click go"), 0);
  EXPECT_FALSE(rig.rt.modal_open());
  // Nothing queued: the headless backend records the box and answers it.
  rig.term.alt(U'm');
  ASSERT_EQ(rig.term.messages.size(), 1u);
  EXPECT_EQ(rig.term.messages[0].text, "こんにちは");
  bool shown = false;
  for (const std::string& row : rig.term.messages[0].screen)
    shown |= row.find("こんにちは") != std::string::npos;
  EXPECT_TRUE(shown);
}

// A long message goes on as many lines as it needs, every character shown,
// and its OK stays where a click finds it.
TEST_F(RuntimeTest, ALongMessageBoxWrapsOntoMoreLines) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += i % 10 == 9 ? "。" : "あ";
  rig.rt.msgbox(text);
  rig.rt.present();
  const rt::ScreenBuffer& s = rig.rt.screen();
  int kana = 0, ok_row = -1;
  for (int r = 0; r < rt::kRows; ++r) {
    std::u32string row = rt::utf8_decode(s.row_text(r));
    kana += static_cast<int>(std::count(row.begin(), row.end(), U'あ') +
                             std::count(row.begin(), row.end(), U'。'));
    if (s.row_text(r).find(" OK ") != std::string::npos) ok_row = r;
  }
  EXPECT_EQ(kana, 100);
  ASSERT_GT(ok_row, 0);
  int ok_col = static_cast<int>(s.row_text(ok_row).find("OK"));
  rig.rt.dispatch(rt::InputEvent::click(ok_row, ok_col));
  EXPECT_FALSE(rig.rt.modal_open());
}

TEST_F(RuntimeTest, HideKeepsStateUnloadLosesItAndShowLoadsAfresh) {
  form()("d", 0).text = "7";
  rig.rt.hide("test");
  rig.rt.show("test");
  EXPECT_EQ(form()("d", 0).text, "7");
  EXPECT_EQ(log.loads, 1);
  rig.term.alt(U'b');  // unloads itself from its own handler, then shows the other form
  EXPECT_EQ(rig.rt.form("test"), nullptr);
  EXPECT_EQ(rig.rt.active()->name(), "other");
  rig.term.alt(U'b');
  EXPECT_EQ(log.loads, 2);
  EXPECT_EQ(form()("d", 0).text, "");
}

TEST(RuntimeSound, TheFirstSoundOfAnEventReplacesWhatEarlierOnesLeft) {
  ButtonsRig b;
  rt::HeadlessRig& r = b.r;
  using Stops = std::vector<std::size_t>;
  struct Step {
    rt::InputEvent event;
    Stops stops_at;  // all of them so far, counted in requests before each
  };
  const std::vector<Step> steps = {
      {rt::InputEvent::alt(U'p'), {0}},                 // the tone, after a stop of nothing
      {rt::InputEvent::alt(U'p'), {0, 1}},              // a new tone replaces the first
      {rt::InputEvent::alt(U's'), {0, 1, 2}},           // one stop for all five strings of the scale
      {rt::InputEvent::of(Key::Tab), {0, 1, 2}},        // no sound, nothing stopped
      {rt::InputEvent::character(U' '), {0, 1, 2, 7}},  // "both": a tone and the scale after it go together
      {rt::InputEvent::alt(U'p'), {0, 1, 2, 7, 13}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    r.term.send({steps[i].event});
    EXPECT_EQ(r.sound.stops_at, steps[i].stops_at) << "step " << i;
  }
  EXPECT_EQ(r.sound.tones.size(), 4u);
  EXPECT_EQ(r.sound.played.size(), 10u);
}

TEST(RuntimeEnd, AButtonThatEndsTheProgramIgnoresItsPlainLetter) {
  struct Case {
    const char* what;
    const char* focus;
    rt::InputEvent event;
    bool ends;
    int stays;  // clicks on the other button
  };
  const Case cases[] = {
      {"plain x on another button", "stay", rt::InputEvent::character(U'x'), false, 0},
      {"plain X on another button", "stay", rt::InputEvent::character(U'X'), false, 0},
      {"plain x on the button itself", "quit", rt::InputEvent::character(U'x'), false, 0},
      {"other plain letters still press", "quit", rt::InputEvent::character(U'r'), false, 1},
      {"x in a text box is text", "name", rt::InputEvent::character(U'x'), false, 0},
      {"Alt+X", "stay", rt::InputEvent::alt(U'x'), true, 0},
      {"Alt+X from a text box", "name", rt::InputEvent::alt(U'X'), true, 0},
      {"Enter on it", "quit", rt::InputEvent::of(Key::Enter), true, 0},
      {"Space on it", "quit", rt::InputEvent::character(U' '), true, 0},
      {"a click", "stay", rt::InputEvent::click(8, 25), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonsRig b;
    rt::Form& form = b.form();
    b.r.rt.set_focus(form(c.focus));
    b.r.term.send({c.event});
    EXPECT_EQ(b.r.rt.ended(), c.ends);
    EXPECT_EQ(b.module->stays, c.stays);
    if (!c.ends && c.stays == 0) {
      EXPECT_EQ(form.focused()->name, c.focus) << "the letter moved the focus";
    }
  }
}

TEST_F(RuntimeTest, EndOfInputAndInterruptEndTheProgram) {
  for (Key k : {Key::EndOfInput, Key::Interrupt}) {
    rt::HeadlessRig r;
    r.rt.register_form(other_spec(),
                       [](rt::Runtime& x, rt::Form& f) { return std::make_unique<OtherModule>(x, f); });
    r.rt.show("other");
    r.term.key(k);
    EXPECT_TRUE(r.rt.ended());
  }
}

}  // namespace

namespace {

// A template given by what builds it: built when its form is first loaded,
// not at registration, and then drawn as any other.
int g_other_built = 0;
const rt::FormSpec& counted_other_spec() {
  ++g_other_built;
  return other_spec();
}

TEST(RuntimeTemplates, ATemplateFromItsBuilderIsBuiltWhenItsFormIsFirstLoaded) {
  g_other_built = 0;
  ButtonsRig rig;
  rig.r.rt.register_form("other", &counted_other_spec,
                         [](rt::Runtime& r, rt::Form& f) { return std::make_unique<OtherModule>(r, f); });
  EXPECT_TRUE(rig.r.rt.has_form("other"));
  rig.r.term.key(rt::Key::Tab);
  EXPECT_EQ(g_other_built, 0) << "built before it was loaded";
  EXPECT_EQ(rig.r.rt.form("other"), nullptr);

  rig.r.rt.hide("buttons");
  rig.r.rt.show("other");
  rig.r.rt.present();
  EXPECT_EQ(g_other_built, 1);
  ASSERT_NE(rig.r.rt.form("other"), nullptr);
  EXPECT_NE(rig.r.term.screen_text().find("戻る(B)"), std::string::npos) << rig.r.term.screen_text();
  EXPECT_EQ(rig.r.rt.active(), rig.r.rt.form("other"));
}

}  // namespace
