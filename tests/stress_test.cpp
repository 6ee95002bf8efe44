// Long seeded random sequences of events over every form reachable from the
// menu; after each event the invariants that must always hold are checked
// against the forms' own state. SOLNIKA_STRESS_EVENTS sets the length (a
// long run: 10000000), SOLNIKA_STRESS_SEED the seed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "drill/drill_form.h"
#include "drill/expansion.h"
#include "drill/live_drill.h"
#include "drill/number_text.h"
#include "forms/registry.h"
#include "runtime/render.h"
#include "runtime/screen.h"
#include "runtime/text.h"
#include "tests/support/caption_verdict.h"

namespace {

const char* const kSignButtons[] = {"FUGOU1", "FUGOU2", "kigou1", "kigou2"};
const char* const kCheckRow[] = {"kekka1", "kekka2", "kekka3"};

long long env_number(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoll(v) : fallback;
}

// A headless run whose drills are followed: the watcher outlives the forms.
struct Watched {
  drill::LiveDrill live;
};
struct Rig : Watched, rt::HeadlessRig {};

std::unique_ptr<Rig> start() {
  auto rig = std::make_unique<Rig>();
  forms::register_forms(rig->rt, &rig->live);
  rig->rt.show("Kaisi");
  return rig;
}

// The menu buttons that open a form, found by pressing each one in a fresh run.
std::vector<std::pair<std::string, std::string>> drills_of_the_menu() {
  std::vector<std::pair<std::string, std::string>> found;
  auto probe = start();
  rt::Form& menu = *probe->rt.active();
  std::vector<std::string> buttons;
  for (int i : menu.tab_order())
    if (menu.controls[i].kind == rt::ControlKind::CommandButton) buttons.push_back(menu.controls[i].name);
  for (const std::string& b : buttons) {
    auto rig = start();
    rig->term.click((*rig->rt.active())(b));
    if (!rig->rt.ended() && rig->rt.active() && rig->rt.active()->name() != "Kaisi")
      found.emplace_back(b, rig->rt.active()->name());
  }
  return found;
}

// Text a pupil might type or paste, junk included.
class Typist {
 public:
  explicit Typist(std::mt19937_64& rng) : rng_(rng) {}
  char32_t character() {
    static const std::u32string kKinds[] = {
        U"0123456789-+ ",
        U"０１２３４５６７８９－＋−　",
        U"アイウエオカキクケコガギパピンヴー",
        U"ｱｶﾞﾊﾟｰﾞﾟ",
        U"abcxyzACMTUXD.,/*()=",
        U"\x01\x03\x07\x08\x09\x0a\x0d\x1b\x7f\u0085\u200b\u0301\ufffd\ufeff\ue0ae\ue0a0\uef9e",
        U"漢字検算²ｘ𠀋😀",
    };
    const std::u32string& k = kKinds[pick(100) < 60 ? pick(2) : pick(std::size(kKinds))];
    return k[pick(k.size())];
  }
  std::string text(std::size_t n) {
    std::u32string s;
    for (std::size_t i = 0; i < n; ++i) s += character();
    std::string out = rt::utf8_encode(s);
    if (pick(10) == 0) out.insert(pick(out.size() + 1), pick(2) ? "\xff\xfe\x80" : "\x1b[A\x1b[201~");
    return out;
  }
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

 private:
  std::mt19937_64& rng_;
};

class Stress {
 public:
  explicit Stress(std::uint64_t seed) : rng_(seed), typist_(rng_) {}

  std::vector<rt::InputEvent> event(rt::Form& f) {
    using rt::InputEvent;
    using rt::Key;
    static const Key kKeys[] = {Key::Tab,  Key::BackTab, Key::Enter, Key::Backspace, Key::Delete,
                                Key::Left, Key::Right,   Key::Up,    Key::Down,      Key::Home,
                                Key::End,  Key::Escape,  Key::Resize};
    std::size_t r = typist_.pick(100);
    if (r < 25) return {InputEvent::of(kKeys[typist_.pick(std::size(kKeys))])};
    if (r < 50) return {InputEvent::character(typist_.character())};
    if (r < 53) {  // a long run of typing, one event at a time
      std::vector<InputEvent> run;
      for (char32_t c : rt::utf8_decode(typist_.text(50 + typist_.pick(400))))
        run.push_back(InputEvent::character(c));
      return run;
    }
    if (r < 58) return {InputEvent::paste(typist_.text(typist_.pick(10) ? 1 + typist_.pick(12) : 3000))};
    if (r < 72) {  // on a control: mostly what a pupil aims at
      const rt::Control& c = f.controls[typist_.pick(f.controls.size())];
      int row = f.spec().top + 1 + c.top + static_cast<int>(typist_.pick(c.height));
      int col = f.spec().left + 1 + c.left + static_cast<int>(typist_.pick(c.width));
      return {InputEvent::click(row, col)};
    }
    if (r < 78) {  // anywhere, off the screen too, any button, releases
      InputEvent e =
          InputEvent::click(static_cast<int>(typist_.pick(30)) - 2, static_cast<int>(typist_.pick(90)) - 2);
      static const int kButtons[] = {0, 0, 1, 2, 64, 65};
      e.button = kButtons[typist_.pick(6)];
      e.press = typist_.pick(4) != 0;
      return {e};
    }
    if (r < 95) {
      char32_t letter = U'a' + static_cast<char32_t>(typist_.pick(26));
      if (typist_.pick(2)) letter -= 32;
      return {InputEvent::alt(letter)};
    }
    // A burst sent at once: what follows a right answer goes to the message box.
    std::vector<InputEvent> burst;
    for (int i = 0; i < 3; ++i) burst.push_back(event(f).front());
    burst_ = true;
    return burst;
  }

  // Now and then the right answer of a level-1 problem, typed into the
  // answer row as a pupil would: (x + r1)(x + r2), or (x + r1)² where the
  // form shows only one bracket.
  void answer(rt::Form& f, const drill::DrillState& d) {
    if (d.pa != 1 || !f.find("d", 1) || !f.find("FUGOU1")) return;
    bool two = f.find("d", 3) && f("d", 3).visible;
    for (int r1 = -99; r1 <= 99; ++r1) {
      int r2 = d.pb - r1;
      if (r1 * r2 != d.pc || (!two && r1 != r2)) continue;
      auto put = [&](const rt::Control& box, const char* sign_button, int r, int sign) {
        queue_.push_back(click_on(f, box));
        for (char ch : std::to_string(std::abs(r))) queue_.push_back(rt::InputEvent::character(ch));
        if ((r < 0) != (sign < 0)) queue_.push_back(click_on(f, f(sign_button)));
      };
      put(f("d", 1), "FUGOU1", r1, d.sign1);
      if (two) put(f("d", 3), "FUGOU2", r2, d.sign2);
      queue_.push_back(rt::InputEvent::alt(U'c'));
      return;
    }
  }
  static rt::InputEvent click_on(const rt::Form& f, const rt::Control& c) {
    return rt::InputEvent::click(f.spec().top + 1 + c.top + c.height / 2,
                                 f.spec().left + 1 + c.left + c.width / 2);
  }

  // The next events to send, and whether to send them in one go.
  std::vector<rt::InputEvent> next(rt::Form& f, const drill::DrillState* d) {
    if (queue_.empty() && typist_.pick(100) < 2 && d) answer(f, *d);
    if (queue_.empty()) {
      burst_ = false;
      std::vector<rt::InputEvent> e = event(f);
      if (burst_) return e;
      queue_.assign(e.begin(), e.end());
    }
    rt::InputEvent e = queue_.front();
    queue_.pop_front();
    return {e};
  }

  std::mt19937_64 rng_;
  Typist typist_;
  std::deque<rt::InputEvent> queue_;
  bool burst_ = false;
};

// Every cell printable, every wide character whole, colours text-mode.
void check_screen(const rt::ScreenBuffer& s, std::string& fault) {
  for (int r = 0; r < rt::kRows; ++r)
    for (int c = 0; c < rt::kCols; ++c) {
      const rt::Cell& cell = s.at(r, c);
      if (cell.fg > 15 || cell.bg > 15) fault = "colour out of range";
      if (cell.ch == rt::kWideTail) {
        if (c == 0 || rt::char_width(s.at(r, c - 1).ch) != 2) fault = "orphan wide tail";
        continue;
      }
      int w = rt::char_width(cell.ch);
      if (w == 0) fault = "unprintable cell";
      if (w == 2 && (c + 1 >= rt::kCols || s.at(r, c + 1).ch != rt::kWideTail))
        fault = "half a wide character";
      if (!fault.empty()) {
        fault += " at " + std::to_string(r) + "," + std::to_string(c);
        return;
      }
    }
}

struct Visit {
  const rt::Form* form = nullptr;
  std::string name;
  std::int16_t q[3] = {0, 0, 0};
};

// What a box of the answer row reads as a factor or as a constant.
long long factor(const rt::Control& box) {
  if (box.text.empty()) return 1;
  if (box.text == "－" || box.text == "-") return -1;
  return drill::round_half_even(drill::numval(box.text));
}
long long constant(const rt::Control& box, int sign) {
  return drill::round_half_even(drill::numval(box.text) * sign);
}

// The screen as drawn again only where an event changed it must be the
// screen drawn whole.
void check_redraw(rt::HeadlessRig& rig, const rt::ScreenBuffer& s, std::string& fault) {
  rt::ScreenBuffer whole;
  const std::string* modal = rig.rt.modal_open() ? &rig.rt.modal_text() : nullptr;
  rt::render(rig.rt.active(), modal, whole);
  for (int r = 0; r < rt::kRows && fault.empty(); ++r)
    for (int c = 0; c < rt::kCols; ++c)
      if (!(s.at(r, c) == whole.at(r, c))) {
        fault = "the screen drawn in part differs from the whole at " + std::to_string(r) + "," +
                std::to_string(c) + ":\n" + s.row_text(r) + "\n" + whole.row_text(r);
        break;
      }
}

// The invariants; returns what broke, or "".
// "d(1)" or "kekka1" on `f`.
const rt::Control* find(rt::Form& f, const std::string& name) {
  const std::size_t open = name.find('(');
  return open == std::string::npos ? f.find(name) : f.find(name.substr(0, open), name[open + 1] - '0');
}

std::string check(Rig& rig, Visit& visit, bool verdict_now) {
  std::string fault;
  const rt::ScreenBuffer& screen = rig.rt.screen();
  check_screen(screen, fault);
  if (fault.empty()) check_redraw(rig, screen, fault);
  if (!fault.empty()) return fault;
  if (rig.rt.ended()) return "";
  if (rig.rt.modal_open()) return "a message box left open";
  rt::Form* f = rig.rt.active();
  if (!f || !f->visible) return "no visible active form";
  rt::Control* focus = f->focused();
  if (!focus || !focus->can_focus()) return "focus not on a visible, enabled tab stop";

  const drill::DrillForm* drill = rig.live.drill(rig.rt);
  if (f != visit.form || f->name() != visit.name) visit = {f, f->name(), {}};
  if (!drill) return "";
  const drill::DrillState& state = drill->state();
  for (const char* b : kSignButtons) {
    if (!f->find(b)) continue;
    std::int16_t s = state.sign_of(b);
    if (s != 1 && s != -1) return std::string(b) + " sign variable is " + std::to_string(s);
  }
  // Every control as the drill's rules make its state look, and never a
  // shown button or box that cannot be used.
  const drill::StateLook look = drill->look();
  for (std::size_t i = 0; i < drill::kControlCount; ++i) {
    const drill::Settings& want = look.of(static_cast<drill::Id>(i));
    const std::string name = drill::kControlNames[i];
    const rt::Control* k = find(*f, name);
    if (!k) {
      if (want.sets_any()) return "the look sets " + name + ", which the form lacks";
      continue;
    }
    const std::string at = " at level " + std::to_string(state.level);
    if (want.sets_visible && k->visible != want.visible)
      return name + " is " + (k->visible ? "shown" : "hidden") + " against the look" + at;
    if (want.sets_enabled && k->enabled != want.enabled)
      return name + " is " + (k->enabled ? "enabled" : "disabled") + " against the look" + at;
    if (want.sets_caption && k->caption != want.caption)
      return name + " reads " + k->caption + ", the look " + want.caption + at;
    if (want.sets_fore && k->fore != want.fore) return name + " is coloured against the look" + at;
    if (k->visible && k->tab_stop && !k->enabled) return name + " is shown and disabled" + at;
  }
  const std::int16_t q[3] = {state.qnum1, state.qnum2, state.qnum3};
  for (int i = 0; i < 3; ++i) {
    if (q[i] < 0 || q[i] > drill::kMaxQuestion) return "question counter out of range";
    if (q[i] < visit.q[i]) return "question counter went back";
    visit.q[i] = q[i];
  }
  if (verdict_now && f->find("kekka2") && (*f)("kekka2").visible) {
    // The verdict 展開 kept, against the expansion of the answer row as its
    // boxes read; a second bracket that is not there or not shown repeats
    // the first, as in a square; a drill of one level has no common factor.
    const std::optional<drill::Verdict>& v = state.verdict;
    if (!v) return "展開 showed the check row but kept no verdict";
    rt::Form& g = *f;
    long long m = g.find("kake2") ? factor(g("kake2")) : 1, p0 = factor(g("d", 0)),
              p1 = constant(g("d", 1), state.sign1);
    long long p2 = p0, p3 = p1;
    if (g.find("d", 3) && g("d", 3).visible) p2 = factor(g("d", 2)), p3 = constant(g("d", 3), state.sign2);
    drill::Expansion e = drill::expand(m, p0, p1, p2, p3);
    const drill::Coefficient* coef[] = {&e.a, &e.b, &e.c};
    const long long want[] = {state.pa, state.pb, state.pc};
    const drill::Mark marks[] = {v->x2, v->x, v->constant};
    // Judged from the numbers, the verdict is what the captions on screen read.
    const drill::Verdict read = drilltest::verdict_from_captions(g, state.pa, state.pb, state.pc);
    if (read.x2 != v->x2 || read.x != v->x || read.constant != v->constant)
      return "the verdict differs from what the check row's captions read";
    for (int i = 0; i < 3; ++i) {
      const rt::Control& k = g(kCheckRow[i]);
      if (k.fore != drill::colour_of(marks[i]))
        return std::string(kCheckRow[i]) + " coloured against its mark";
      if (!k.visible) continue;
      if ((marks[i] == drill::Mark::Right) != (*coef[i] == want[i]))
        return std::string(kCheckRow[i]) + " is " + (marks[i] == drill::Mark::Right ? "right" : "not right") +
               " for an expansion coefficient " + std::to_string(coef[i]->value) + " against " +
               std::to_string(want[i]);
    }
    if (v->right != !rig.sound.played.empty()) return "the scale does not follow the verdict";
  }
  return "";
}

std::string describe(const std::vector<rt::InputEvent>& events) {
  std::string out;
  for (const rt::InputEvent& e : events)
    out += "[key " + std::to_string(static_cast<int>(e.key)) + " ch " + std::to_string(e.ch) + " at " +
           std::to_string(e.row) + "," + std::to_string(e.col) + " b" + std::to_string(e.button) + " text " +
           std::to_string(e.text.size()) + "B] ";
  return out;
}

TEST(Stress, RandomEventsOverEveryFormKeepTheInvariants) {
  const long long total = env_number("SOLNIKA_STRESS_EVENTS", 50000);
  const auto seed = static_cast<std::uint64_t>(env_number("SOLNIKA_STRESS_SEED", 20240607));
  const auto drills = drills_of_the_menu();
  ASSERT_FALSE(drills.empty()) << "no drill opens from the menu";

  Stress stress(seed);
  std::set<std::string> seen;
  std::set<std::int16_t> levels_seen;
  long long restarts = 0, verdicts = 0, right = 0;
  auto rig = start();
  Visit visit;
  // Each stretch starts from the menu in a drill of its turn; the pupil may
  // then go anywhere, the menu and other drills included.
  const long long stretch = 3000;
  for (long long n = 0; n < total; ++n) {
    if (n % stretch == 0) {
      rig = start();
      visit = {};
      const auto& [button, form] = drills[(n / stretch) % drills.size()];
      rig->term.click((*rig->rt.active())(button));
      ASSERT_EQ(rig->rt.active()->name(), form);
    }
    if (rig->rt.ended()) {
      ++restarts;
      rig = start();
      visit = {};
    }
    rt::Form& f = *rig->rt.active();
    seen.insert(f.name());
    const drill::DrillState* state = rig->live.shown(rig->rt);
    if (state) levels_seen.insert(state->level);
    std::vector<rt::InputEvent> events = stress.next(f, state);
    // Form changes inside a burst go unseen: the counters start afresh.
    if (events.size() > 1) visit = {};
    // 終了 ends the run: mostly step round it so that stretches last.
    if (events.size() == 1 && events[0].key == rt::Key::Alt && (events[0].ch | 32) == U'x' && n % 50)
      continue;
    const std::size_t sounds = rig->sound.played.size() + rig->sound.tones.size();
    rig->term.send(events);
    const std::size_t after = rig->sound.played.size() + rig->sound.tones.size();
    const bool verdict = after != sounds && events.size() == 1;
    verdicts += after != sounds;
    right += rig->sound.played.size() > 0 && after != sounds && rig->sound.tones.empty();
    std::string fault = check(*rig, visit, verdict);
    rig->sound.clear();
    ASSERT_EQ(fault, "") << "event " << n << " of seed " << seed << " on " << f.name() << ": "
                         << describe(events) << "\n"
                         << rig->term.screen_text();
  }
  for (const auto& [button, form] : drills) EXPECT_TRUE(seen.count(form)) << form << " never reached";
  EXPECT_TRUE(seen.count("Kaisi")) << "never back at the menu";
  if (total >= 30000) {
    EXPECT_GT(verdicts, 20) << "展開 hardly pressed";
    EXPECT_GT(right, 0) << "never a right answer, never its message box";
    EXPECT_EQ(levels_seen.size(), 3u) << "not every level reached";
  }
  std::printf("%lld events, %lld ends restarted, %lld verdicts (%lld right), forms:", total, restarts,
              verdicts, right);
  for (const std::string& s : seen) std::printf(" %s", s.c_str());
  std::printf("\n");
}

// Loading and unloading every form many times must not grow the heap; in
// the sanitizer pass LeakSanitizer also reports anything left at exit.
TEST(Stress, TenThousandLoadUnloadCyclesOfEveryFormLeaveNoGrowth) {
  std::vector<std::string> forms = {"Kaisi"};
  for (const auto& [button, form] : drills_of_the_menu()) forms.push_back(form);
  auto rig = start();
  auto cycle = [&](const std::string& name) {
    rig->rt.show(name);
    ASSERT_EQ(rig->rt.active()->name(), name);
    rig->rt.unload(name);
    rig->rt.dispatch(rt::InputEvent::of(rt::Key::None));  // frees what was unloaded
    ASSERT_EQ(rig->rt.form(name), nullptr);
    rig->random.seeds.clear();  // the test rig's own record of seeds, not the program's memory
  };
  for (const std::string& name : forms) {
    for (int i = 0; i < 100; ++i) cycle(name);
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 10000; ++i) cycle(name);
    const std::size_t after = mallinfo2().uordblks;
    // A leak of one small block a cycle would be 10000 blocks.
    EXPECT_LT(after, before + 16 * 1024) << name << ": " << before << " -> " << after << " bytes in use";
  }
}

}  // namespace
