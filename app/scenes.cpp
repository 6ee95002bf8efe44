#include "app/scenes.h"

#include "backends/headless.h"
#include "forms/registry.h"
#include "runtime/placement.h"
#include "runtime/text.h"

namespace app {

namespace {

// The answers are right at some levels and wrong at others, so that both
// colours of the check row are on file; together they put into the boxes
// every width of entry: empty (1), "－" (-1), one and two digits, signs, three digits.
const std::vector<Scene> kScenes = {
    // x² ＋ ４ x ＋ ３ = (x ＋ １)(x ＋ ３)
    {"case1_level1", U'a', {}, 56, {{"d(1)", "1"}, {"d(3)", "3"}}, {}, true},
    // ２５x² ＋ ５x － １２, answered wrong
    {"case1_level2", U'a', {U'u'}, 56, {{"d(0)", "2"}, {"d(1)", "-3"}, {"d(2)", "-1"}, {"d(3)", "10"}}, {}},
    // －x² － x ＋ １２ = (－x ＋ ３)(x ＋ ４), with the factor-out row filled in
    {"case1_level3",
     U'a',
     {U't'},
     56,
     {{"kake", "-2"},
      {"a2", "12"},
      {"a3", "-1"},
      {"a4", "123"},
      {"kake2", "1"},
      {"d(0)", "-1"},
      {"d(1)", "3"},
      {"d(2)", "1"},
      {"d(3)", "4"}},
     {},
     true},
    // x² ＋ ６x ＋ ９ = (x ＋ ３)²
    {"case2_level1", U'b', {}, 56, {{"d(1)", "3"}}, {}, true},
    // ２５x² － ３０x ＋ ９, answered (－x － ４)²
    {"case2_level2", U'b', {U'u'}, 56, {{"d(0)", "-"}, {"d(1)", "-4"}}, {}},
    // ８x² － ２４x ＋ １８ = ２(２x － ３)²
    {"case2_level3",
     U'b',
     {U't'},
     56,
     {{"kake", "2"}, {"a2", "-1"}, {"a3", "12"}, {"a4", "-5"}, {"kake2", "2"}, {"d(0)", "2"}, {"d(1)", "3"}},
     {"FUGOU1"},
     true},
    // Numbers too long for the check row: a nine-digit constant shown whole
    // without its blank, a ten-digit one as 「桁あふれ」 (both wrong)
    {"case2_level1_long_constant", U'b', {}, 56, {{"d(1)", "10000"}}, {}},
    {"case2_level3_overflow",
     U'b',
     {U't'},
     56,
     {{"kake2", "2"}, {"d(0)", ""}, {"d(1)", "40000"}},
     {"FUGOU1"}},
    // ４９x² － １ = (７x ＋ １)(７x － １)
    {"case3_level1",
     U'c',
     {},
     56,
     {{"d(0)", "7"}, {"d(1)", "1"}, {"d(2)", "7"}, {"d(3)", "1"}},
     {"FUGOU2"},
     true},
    // ８x² － １８, answered wrong
    {"case3_level2",
     U'c',
     {U'u'},
     56,
     {{"kake", "-1"},
      {"a2", "4"},
      {"a4", "-12"},
      {"kake2", "3"},
      {"d(0)", "2"},
      {"d(1)", "12"},
      {"d(2)", "2"},
      {"d(3)", "-12"}},
     {}},
    // x² ＋ ４x ＋ ３, answered wrong
    {"nii_level1", U'd', {}, 56, {{"d(1)", "4"}, {"d(3)", "-9"}}, {"FUGOU1"}},
    // ４９x² ＋ ７x － １２ = (７x ＋ ４)(７x － ３)
    {"nii_level2",
     U'd',
     {U'u'},
     56,
     {{"d(0)", "7"}, {"d(1)", "4"}, {"d(2)", "7"}, {"d(3)", "3"}},
     {"FUGOU2"},
     true},
    // －x² － x ＋ １２, answered wrong
    {"nii_level3",
     U'd',
     {U't'},
     56,
     {{"kake", "-2"},
      {"a2", "1"},
      {"a3", "-12"},
      {"a4", "8"},
      {"kake2", "-2"},
      {"d(0)", "4"},
      {"d(1)", "-3"},
      {"d(2)", "-"},
      {"d(3)", "5"}},
     {"FUGOU2"}},
    // ２x² － ３２ = ２(x ＋ ４)(x － ４): no x term, none in the factor-out row either
    {"nii_level3_no_x_term",
     U'd',
     {U't'},
     3,
     {{"kake", "2"},
      {"a2", "1"},
      {"a4", "-16"},
      {"kake2", "2"},
      {"d(0)", ""},
      {"d(1)", "4"},
      {"d(2)", ""},
      {"d(3)", "4"}},
     {"FUGOU2"},
     true},
    // ４x² ＋ ２８x ＋ ４９ answered right but as two factors: 型が違います
    {"nii_level2_wrong_form",
     U'd',
     {U'u'},
     7,
     {{"d(0)", "2"}, {"d(1)", "7"}, {"d(2)", "2"}, {"d(3)", "7"}},
     {},
     false,
     "型が違います"},
    // x² ＋ ４x ＋ ３ answered as a square: wrong
    {"nii_level1_squared", U'd', {U'p'}, 56, {{"d(1)", "5"}}, {"FUGOU1"}},
    // ４x² ＋ ２８x ＋ ４９ = (２x ＋ ７)²
    {"nii_level2_squared", U'd', {U'u', U'p'}, 7, {{"d(0)", "2"}, {"d(1)", "7"}}, {}, true},
    // －x² － x ＋ １２ answered as a square: wrong
    {"nii_level3_squared",
     U'd',
     {U't', U'p'},
     56,
     {{"kake", "3"}, {"a2", "-1"}, {"a3", "2"}, {"a4", "12"}, {"kake2", "12"}, {"d(0)", "2"}, {"d(1)", "-3"}},
     {}},
};

struct Run {
  Run() {
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  rt::Control& named(const std::string& n) {
    rt::Form& f = *rig.rt.active();
    auto open = n.find('(');
    return open == std::string::npos ? f(n) : f(n.substr(0, open), std::stoi(n.substr(open + 1)));
  }
  Played played() {
    std::vector<std::string> texts;
    for (const rt::Headless::Message& m : rig.term.messages) texts.push_back(m.text);
    Played p{rig.rt.screen(), rig.rt.cursor(), texts, std::nullopt, {}};
    if (!rig.term.messages.empty()) {
      p.message_screen = rig.term.messages.front().cells;
      p.message_cursor = rig.term.messages.front().cursor;
    }
    return p;
  }
  rt::HeadlessRig rig;
};

}  // namespace

const std::vector<Scene>& drill_scenes() { return kScenes; }

Played play_start_menu() { return Run().played(); }

Played play(const Scene& s, const EventWatcher& watch) {
  Run run;
  auto send = [&](const rt::InputEvent& e) {
    if (watch) watch(e);
    run.rig.term.send({e});
  };
  // A click in the middle of a control, as a pupil's mouse gives it.
  auto click = [&](const rt::Control& c) {
    rt::CellPos at = rt::centre_of(run.rig.rt.active()->spec(), c);
    send(rt::InputEvent::click(at.row, at.col));
  };
  run.rig.clock.set_seconds(s.seconds);
  send(rt::InputEvent::alt(s.menu_key));
  for (char32_t k : s.keys) send(rt::InputEvent::alt(k));
  for (const Typed& t : s.boxes) {
    click(run.named(t.box));
    for (char32_t c : rt::utf8_decode(t.text)) send(rt::InputEvent::character(c));
    send(rt::InputEvent::of(rt::Key::Enter));
  }
  for (const char* button : s.minus_signs)
    if (run.named(button).caption == "＋") click(run.named(button));
  run.rig.term.messages.clear();
  send(rt::InputEvent::alt(U'c'));
  return run.played();
}

}  // namespace app
