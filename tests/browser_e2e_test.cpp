// The page in a real browser: headless Chromium opens it, plays a problem to
// 「正解です。」 at each drill by keys in one tab and by clicks in another
// (an answer typed through an input-method composition among them), and
// after every step the page's grid must be the screen a headless run time
// shows for the same events, cell by cell. Screenshots are kept in
// test-artifacts/ of the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "backends/headless.h"
#include "forms/registry.h"
#include "runtime/palette.h"
#include "runtime/placement.h"
#include "runtime/text.h"
#include "tests/support/chromium.h"
#include "tests/support/cut_proxy.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/page_keys.h"
#include "tests/support/pupil_page.h"
#include "tests/support/test_server.h"
#include "texts/texts.h"

namespace {

using namespace std::chrono_literals;
using cdp::json;

// Each cell of the page as [text, class names].
constexpr const char* kReadGrid =
    "Array.from(document.querySelectorAll('#screen > .row'), r => Array.from(r.children, s => "
    "[s.textContent, "
    "s.className]))";

struct PageCell {
  std::string text;
  int fg = -1, bg = -1;
  bool underline = false, bold = false, wide = false, tail = false, cursor = false, frame = false;
  bool operator==(const PageCell&) const = default;
};

std::string describe(const PageCell& c) {
  return "'" + c.text + "' f" + std::to_string(c.fg) + " b" + std::to_string(c.bg) +
         (c.underline ? " u" : "") + (c.bold ? " bd" : "") + (c.wide ? " w" : "") + (c.tail ? " t" : "") +
         (c.cursor ? " cur" : "") + (c.frame ? " bx" : "");
}

PageCell parse(const json& cell) {
  PageCell c;
  c.text = cell[0].get<std::string>();
  std::istringstream classes(cell[1].get<std::string>());
  std::string t;
  while (classes >> t) {
    if (t.size() > 1 && t[0] == 'f' && std::isdigit(static_cast<unsigned char>(t[1])))
      c.fg = std::stoi(t.substr(1));
    else if (t.size() > 1 && t[0] == 'b' && std::isdigit(static_cast<unsigned char>(t[1])))
      c.bg = std::stoi(t.substr(1));
    else if (t == "u")
      c.underline = true;
    else if (t == "bd")
      c.bold = true;
    else if (t == "w")
      c.wide = true;
    else if (t == "t")
      c.tail = true;
    else if (t == "cur")
      c.cursor = true;
    else if (t == "bx")
      c.frame = true;
  }
  return c;
}

// What the page must show for a cell of the run time's screen.
PageCell expected(const rt::ScreenBuffer& s, rt::CursorPos cur, int r, int col) {
  const rt::Cell& cell = s.at(r, col);
  PageCell c;
  if (cell.ch == rt::kWideTail) {
    c.tail = true;
    return c;
  }
  c.text = rt::display_text(cell.ch);
  c.fg = cell.fg;
  c.bg = cell.bg;
  if (cell.attr & rt::kAttrReverse) std::swap(c.fg, c.bg);
  c.underline = cell.attr & rt::kAttrUnderline;
  c.bold = cell.attr & rt::kAttrBold;
  c.wide = col + 1 < rt::kCols && s.at(r, col + 1).ch == rt::kWideTail;
  c.cursor = cur.row == r && cur.col == col;
  c.frame = std::u32string(U"─│┌┐└┘═║╔╗╚╝").find(cell.ch) != std::u32string::npos;
  return c;
}

// Every cell's left edge at its column times the cell width, in whole device
// pixels: [cells off the grid, the first of them, cell width on device
// pixels, screen inside the window, screen about as large as it could be].
constexpr const char* kGridCheck = R"((() => {
      const rows = document.querySelectorAll('#screen > .row');
      const first = rows[0].children[0].getBoundingClientRect();
      const cw = first.width, ch = first.height, dpr = window.devicePixelRatio;
      let bad = [];
      rows.forEach((row, r) => Array.from(row.children).forEach((s, c) => {
        if (s.classList.contains('t')) return;
        const b = s.getBoundingClientRect();
        const want = (s.classList.contains('w') ? 2 : 1) * cw;
        if (Math.abs(b.left - first.left - c * cw) > 0.01 || Math.abs(b.top - first.top - r * ch) > 0.01 ||
            Math.abs(b.width - want) > 0.01 || Math.abs(b.height - ch) > 0.01) bad.push([r, c, b.left, b.width]);
      }));
      const fits = 80 * cw <= innerWidth + 0.01 && 25 * ch <= innerHeight + 0.01;
      // At most a few device pixels a cell short of the window's width or height.
      const fills = 80 * cw > innerWidth - 80 * 4 / dpr - 0.01 || 25 * ch > innerHeight - 50 * 4 / dpr - 0.01;
      return [bad.length, JSON.stringify(bad.slice(0, 3)), Math.abs(cw * dpr - Math.round(cw * dpr)) < 0.01, fits, fills];
    })())";

// A tab and, beside it, a headless run time with the same clock and generator
// that gets the same events. The page's name prompt is skipped.
class TwinTab {
 public:
  TwinTab(cdp::Chromium& browser, int port)
      : tab_(browser, "http://127.0.0.1:" + std::to_string(port) + "/") {
    EXPECT_TRUE(pupil_page::skip_name_prompt(tab_));
    rig_.clock.set_seconds(wstest::kClockSeconds);
    forms::register_forms(rig_.rt);
    rig_.rt.show("Kaisi");
  }
  cdp::Tab& tab() { return tab_; }

  // The headless rig answers a message box with Enter once the events are
  // done; the page shows it until the pupil presses Enter, so that is done
  // here, after the page was seen to show the box as the rig did.
  void answer_message_box(std::size_t boxes_before) {
    if (rig_.term.messages.size() == boxes_before) return;
    // The page draws the glyph ² in its two cells without the blank the run time reads after it.
    std::vector<std::string> shown = rig_.term.messages.back().screen;
    for (std::string& row : shown)
      for (std::size_t at = row.find("² "); at != std::string::npos; at = row.find("² ", at + 1))
        row.erase(at + 2, 1);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    std::vector<std::string> rows;
    while (rows != shown && std::chrono::steady_clock::now() < deadline) {
      rows.clear();
      json text = tab_.eval("Array.from(document.querySelectorAll('#screen > .row'), r => r.textContent)");
      if (text.is_array())
        for (const json& r : text) rows.push_back(r.get<std::string>());
      if (rows != shown) std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(rows, shown) << "the page never showed the message box";
    tab_.key("Enter", "Enter", 13);
  }
  rt::HeadlessRig& rig() { return rig_; }

  // Waits until the page shows the run time's screen; the first difference otherwise.
  testing::AssertionResult same_screen(std::chrono::milliseconds timeout = 5000ms) {
    const rt::ScreenBuffer& s = rig_.rt.screen();
    rt::CursorPos cur = rig_.rt.cursor();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string diff;
    do {
      json grid = tab_.eval(kReadGrid);
      diff = "the page has no grid";
      if (grid.is_array() && grid.size() == rt::kRows) {
        diff.clear();
        for (int r = 0; r < rt::kRows && diff.empty(); ++r) {
          if (grid[r].size() != rt::kCols)
            diff = "row " + std::to_string(r) + " has " + std::to_string(grid[r].size());
          for (int c = 0; c < rt::kCols && diff.empty(); ++c) {
            PageCell page = parse(grid[r][c]), want = expected(s, cur, r, c);
            if (!(page == want))
              diff = "row " + std::to_string(r) + " col " + std::to_string(c) + ": page " + describe(page) +
                     ", run time " + describe(want) + "\n" + s.row_text(r);
          }
        }
      }
      if (diff.empty()) return testing::AssertionSuccess();
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return testing::AssertionFailure() << diff;
  }

  // A key on the page's keyboard and the same event in the run time.
  void press(const rt::InputEvent& e) {
    if (!pupil_page::press(tab_, e)) {
      ADD_FAILURE() << "no key for event " << static_cast<int>(e.key);
      return;
    }
    std::size_t boxes = rig_.term.messages.size();
    rig_.term.send({e});
    answer_message_box(boxes);
  }
  void type(const std::string& ascii) {
    for (char c : ascii) press(rt::InputEvent::character(static_cast<char32_t>(c)));
  }
  // Text composed in the input method and committed, as a Japanese pupil types it.
  void compose(const std::string& text) {
    tab_.compose(text);
    std::size_t boxes = rig_.term.messages.size();
    rig_.term.type(text);
    answer_message_box(boxes);
  }
  // A click in the middle of a control of the form shown, at its cell's place on the page.
  void click(const char* name, int index = -1) { point_at(name, index, false); }
  // The same with a finger on a touch screen.
  void tap(const char* name, int index = -1) { point_at(name, index, true); }
  // A tap on the button of the page's keypad that shows `label`.
  void pad(const std::string& label) {
    json box = tab_.eval(
        "(() => { const b = Array.from(document.querySelectorAll('#pad button')).find(b => "
        "b.textContent === " +
        json(label).dump() +
        "); if (!b || b.offsetParent === null) return null; const r = b.getBoundingClientRect(); "
        "return [r.x, r.y, r.width, r.height]; })()");
    ASSERT_TRUE(box.is_array() && box.size() == 4) << "no keypad button " << label;
    tab_.tap(box[0].get<double>() + box[2].get<double>() / 2,
             box[1].get<double>() + box[3].get<double>() / 2);
    rt::InputEvent e = label == "－"     ? rt::InputEvent::character(U'-')
                       : label == "←"    ? rt::InputEvent::of(rt::Key::Backspace)
                       : label == "次へ" ? rt::InputEvent::of(rt::Key::Tab)
                       : label == "決定" ? rt::InputEvent::of(rt::Key::Enter)
                                         : rt::InputEvent::character(rt::utf8_decode(label).front());
    std::size_t boxes = rig_.term.messages.size();
    rig_.term.send({e});
    answer_message_box(boxes);
  }
  // Text from an on-screen keyboard or an input method, into the focused field.
  void insert(const std::string& text) {
    tab_.insert_text(text);
    std::size_t boxes = rig_.term.messages.size();
    rig_.term.type(text);
    answer_message_box(boxes);
  }
  // The element that has the focus: its id.
  std::string focused() {
    json id = tab_.eval("document.activeElement ? document.activeElement.id : ''");
    return id.is_string() ? id.get<std::string>() : "";
  }
  std::string problem_row() { return rig_.rt.screen().row_text(e2e::kProblemRow); }
  std::string said() {
    json s = tab_.eval("document.getElementById('said').textContent");
    return s.is_string() ? s.get<std::string>() : "";
  }
  testing::AssertionResult says(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (said() != text)
      if (std::chrono::steady_clock::now() > deadline)
        return testing::AssertionFailure() << "said: " << said();
      else
        std::this_thread::sleep_for(20ms);
    return testing::AssertionSuccess();
  }
  void save_screenshot(const std::string& name) {
    std::string png = tab_.screenshot();
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::filesystem::path dir = std::filesystem::path(SOLNIKA_BUILD_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << png;
  }

 private:
  void point_at(const char* name, int index, bool touch) {
    rt::Form* f = rig_.rt.active();
    ASSERT_TRUE(f);
    rt::Control* c = f->find(name, index);
    ASSERT_TRUE(c) << name;
    auto [row, col] = rt::centre_of(f->spec(), *c);
    // The right half of a wide character has no box of its own on the page.
    if (rig_.rt.screen().at(row, col).ch == rt::kWideTail) --col;
    json box = tab_.eval("(() => { const r = document.querySelectorAll('#screen > .row')[" +
                         std::to_string(row) + "].children[" + std::to_string(col) +
                         "].getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
    ASSERT_TRUE(box.is_array() && box.size() == 4) << box.dump();
    double x = box[0].get<double>() + box[2].get<double>() / 2,
           y = box[1].get<double>() + box[3].get<double>() / 2;
    if (touch)
      tab_.tap(x, y);
    else
      tab_.click(x, y);
    std::size_t boxes = rig_.term.messages.size();
    rig_.term.click_cell(row, col);
    answer_message_box(boxes);
  }

  cdp::Tab tab_;
  rt::HeadlessRig rig_;
};

class Browser : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(browser_.start()) << browser_.error(); }
  wstest::TestServer server_;
  cdp::Chromium browser_;
};

TEST_F(Browser, EveryDrillToItsRightAnswerByKeysWithTheGridOfTheRunTime) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.tab().ok());
  ASSERT_TRUE(t.same_screen(10000ms));
  for (char drill : {'a', 'b', 'c', 'd'}) {
    SCOPED_TRACE(std::string("drill ") + drill);
    t.press(rt::InputEvent::alt(static_cast<char32_t>(drill)));
    ASSERT_TRUE(t.same_screen());
    std::optional<std::string> keys;
    for (int n = 0; n < 100 && !(keys = e2e::right_answer_keys(drill, t.problem_row())); ++n) {
      t.press(rt::InputEvent::alt(U'a'));  // 出題
      ASSERT_TRUE(t.same_screen());
    }
    ASSERT_TRUE(keys) << t.problem_row();
    std::vector<rt::InputEvent> events = e2e::events_of(*keys);
    for (std::size_t i = 0; i < events.size(); ++i) {
      const rt::InputEvent& e = events[i];
      // (x＋a)²: its number goes in through the input method, in full width.
      if (drill == 'b' && e.key == rt::Key::Char && e.ch != U' ') {
        std::u32string digits;
        for (; i < events.size() && events[i].key == rt::Key::Char && events[i].ch != U' '; ++i)
          digits.push_back(events[i].ch - U'0' + U'０');
        --i;
        t.compose(rt::utf8_encode(digits));
      } else {
        t.press(e);
      }
      ASSERT_TRUE(t.same_screen()) << "after event " << i;
    }
    ASSERT_FALSE(t.rig().term.messages.empty());
    EXPECT_EQ(t.rig().term.messages.back().text, "正解です。");
    EXPECT_TRUE(t.says("正解です。"));
    if (drill == 'a') t.save_screenshot("browser_case1_keys.png");
    t.press(rt::InputEvent::alt(U'm'));  // メニュ－
    ASSERT_TRUE(t.same_screen());
  }
}

TEST_F(Browser, EveryDrillToItsRightAnswerByClicksInATabOfItsOwn) {
  TwinTab t(browser_, server_.port());
  TwinTab keys(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  ASSERT_TRUE(keys.same_screen(10000ms));
  struct Drill {
    char letter;
    const char* button;
  };
  for (Drill d :
       {Drill{'a', "Command1"}, Drill{'b', "Command2"}, Drill{'c', "Command3"}, Drill{'d', "NII2"}}) {
    SCOPED_TRACE(std::string("drill ") + d.letter);
    t.click(d.button);
    ASSERT_TRUE(t.same_screen());
    std::optional<e2e::Quadratic> p;
    for (int n = 0; n < 100 && !e2e::right_answer_keys(d.letter, t.problem_row()); ++n) {
      t.click("syutudai");
      ASSERT_TRUE(t.same_screen());
    }
    p = e2e::read_problem_row(t.problem_row());
    ASSERT_TRUE(p && e2e::right_answer_keys(d.letter, t.problem_row())) << t.problem_row();
    auto number = [&](const char* box, int index, int value) {
      t.click(box, index);
      t.type(std::to_string(std::abs(value)));
      ASSERT_TRUE(t.same_screen());
    };
    auto sign = [&](const char* button, int value) {
      if (value >= 0) return;
      t.click(button);
      ASSERT_TRUE(t.same_screen());
    };
    if (d.letter == 'a' || d.letter == 'd') {
      std::pair<int, int> r = *e2e::factor_constants(p->b, p->c);
      sign("FUGOU1", r.first);
      number("d", 1, r.first);
      sign("FUGOU2", r.second);
      number("d", 3, r.second);
    } else if (d.letter == 'b') {
      sign("FUGOU1", p->b / 2);
      number("d", 1, p->b / 2);
    } else {
      int k = static_cast<int>(std::lround(std::sqrt(p->a))),
          r = static_cast<int>(std::lround(std::sqrt(-p->c)));
      number("d", 0, k);
      number("d", 1, r);
      number("d", 2, k);
      number("d", 3, r);
    }
    t.click("kenzan");
    ASSERT_TRUE(t.same_screen());
    ASSERT_FALSE(t.rig().term.messages.empty());
    EXPECT_EQ(t.rig().term.messages.back().text, "正解です。");
    EXPECT_TRUE(t.says("正解です。"));
    if (d.letter == 'c') t.save_screenshot("browser_case3_clicks.png");
    t.click("MAE");
    ASSERT_TRUE(t.same_screen());
  }
  // The other tab, its own session, never moved from its menu.
  EXPECT_TRUE(keys.same_screen(1000ms));
  EXPECT_EQ(server_.sessions(), 2u);
}

TEST_F(Browser, TheGridLinesUpOnWholeCellsAtAnySizeAndZoom) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  struct Size {
    int width, height;
    double scale;
  };
  for (Size s : {Size{1280, 800, 1}, Size{1024, 768, 2}, Size{700, 900, 1.5}, Size{1920, 1080, 1.25}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + std::to_string(s.scale));
    ASSERT_TRUE(t.tab().emulate(s.width, s.height, s.scale));
    std::this_thread::sleep_for(100ms);
    json out = t.tab().eval(kGridCheck);
    ASSERT_TRUE(out.is_array()) << out.dump();
    EXPECT_EQ(out[0], 0) << out[1];
    EXPECT_TRUE(out[2].get<bool>()) << "cell width off the device pixels";
    EXPECT_TRUE(out[3].get<bool>()) << "screen larger than the window";
    EXPECT_TRUE(out[4].get<bool>()) << "screen smaller than it could be";
  }
}

// The screen where a pupil can see it all on a device of `width` x `height`
// CSS pixels: inside the viewport, which the page has not widened, with
// nothing to scroll sideways, and on whole cells.
testing::AssertionResult placed(cdp::Tab& tab, int width, int height) {
  json p = tab.eval(R"((() => {
    const s = document.getElementById('screen').getBoundingClientRect();
    const d = document.documentElement;
    return [s.left, s.top, s.right, s.bottom, innerWidth, innerHeight, d.scrollWidth, d.clientWidth,
            window.visualViewport ? visualViewport.scale : 1];
  })())");
  if (!p.is_array() || p.size() != 9) return testing::AssertionFailure() << "no screen: " << p.dump();
  double left = p[0], top = p[1], right = p[2], bottom = p[3];
  std::string where = p.dump();
  if (p[4].get<double>() != width || p[5].get<double>() != height)
    return testing::AssertionFailure() << "the viewport is not the device's: " << where;
  if (left < -0.01 || top < -0.01 || right > width + 0.01 || bottom > height + 0.01)
    return testing::AssertionFailure() << "the screen is not inside the viewport: " << where;
  if (p[6].get<double>() > p[7].get<double>())
    return testing::AssertionFailure() << "it scrolls sideways: " << where;
  if (p[8].get<double>() != 1) return testing::AssertionFailure() << "zoomed: " << where;
  json grid = tab.eval(kGridCheck);
  if (!grid.is_array() || grid[0] != 0 || !grid[2].get<bool>())
    return testing::AssertionFailure() << "cells off the grid: " << grid.dump();
  return testing::AssertionSuccess();
}

struct Device {
  const char* name;
  int width, height;
  double scale;
  bool mobile;
};

// One drill played to 「正解です。」 with a finger: taps on the buttons and
// boxes, the numbers typed on the page's keypad (its minus for negative
// constants, a slip taken back with ←) or given by the on-screen keyboard.
void play_by_touch(TwinTab& t, char letter, const char* menu_button) {
  t.tap(menu_button);
  ASSERT_TRUE(t.same_screen());
  for (int n = 0; n < 100 && !e2e::right_answer_keys(letter, t.problem_row()); ++n) {
    t.tap("syutudai");
    ASSERT_TRUE(t.same_screen());
  }
  std::optional<e2e::Quadratic> p = e2e::read_problem_row(t.problem_row());
  ASSERT_TRUE(p && e2e::right_answer_keys(letter, t.problem_row())) << t.problem_row();
  bool keypad = true;  // by turns: the keypad, the on-screen keyboard
  auto number = [&](const char* box, int index, int value) {
    t.tap(box, index);
    ASSERT_TRUE(t.same_screen());
    ASSERT_EQ(t.focused(), "keys") << "the tap left the typing field without the focus";
    std::string digits = std::to_string(std::abs(value));
    if (keypad) {
      t.pad("9");
      t.pad("←");
      if (value < 0) t.pad("－");
      for (char c : digits) t.pad(std::string(1, c));
    } else {
      t.insert((value < 0 ? "-" : "") + digits);
    }
    keypad = !keypad;
    ASSERT_TRUE(t.same_screen());
  };
  if (letter == 'a' || letter == 'd') {
    std::pair<int, int> r = *e2e::factor_constants(p->b, p->c);
    number("d", 1, r.first);
    number("d", 3, r.second);
  } else if (letter == 'b') {
    number("d", 1, p->b / 2);
  } else {
    int k = static_cast<int>(std::lround(std::sqrt(p->a))),
        r = static_cast<int>(std::lround(std::sqrt(-p->c)));
    // (kx－r)(kx－(－r)): both constants negative, so the minus key is used.
    number("d", 0, k);
    number("d", 1, -r);
    number("d", 2, k);
    number("d", 3, -r);
  }
  t.tap("kenzan");
  ASSERT_TRUE(t.same_screen());
  ASSERT_FALSE(t.rig().term.messages.empty());
  EXPECT_EQ(t.rig().term.messages.back().text, "正解です。");
  EXPECT_TRUE(t.says("正解です。"));
}

TEST_F(Browser, TabletsAndPhonesTapABoxTypeAndGetEveryDrillRight) {
  for (Device d : {Device{"tablet", 1024, 768, 1, true}, Device{"tablet upright", 768, 1024, 2, true},
                   Device{"phone", 390, 844, 3, true}}) {
    SCOPED_TRACE(d.name);
    TwinTab t(browser_, server_.port());
    ASSERT_TRUE(t.tab().touch_screen());
    ASSERT_TRUE(t.tab().emulate(d.width, d.height, d.scale, d.mobile));
    // Loaded again as the device loads it (its key keeps the session).
    t.tab().eval("location.reload()");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(t.same_screen(10000ms));
    EXPECT_TRUE(placed(t.tab(), d.width, d.height));
    struct Drill {
      char letter;
      const char* button;
    };
    for (Drill drill :
         {Drill{'a', "Command1"}, Drill{'b', "Command2"}, Drill{'c', "Command3"}, Drill{'d', "NII2"}}) {
      SCOPED_TRACE(std::string("drill ") + drill.letter);
      play_by_touch(t, drill.letter, drill.button);
      EXPECT_TRUE(placed(t.tab(), d.width, d.height)) << "after typing";
      t.tap("MAE");
      ASSERT_TRUE(t.same_screen());
    }
    if (d.width == 390) t.save_screenshot("browser_phone.png");
  }
}

TEST_F(Browser, ATabletTurnedKeepsTheScreenWholeInsideIt) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.tab().touch_screen());
  ASSERT_TRUE(t.tab().emulate(1024, 768, 2, true));
  t.tab().eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(t.same_screen(10000ms));
  EXPECT_TRUE(placed(t.tab(), 1024, 768));
  t.tap("Command1");
  ASSERT_TRUE(t.same_screen());
  for (Device d : {Device{"upright", 768, 1024, 2, true}, Device{"flat again", 1024, 768, 2, true},
                   Device{"phone upright", 390, 844, 3, true}, Device{"phone flat", 844, 390, 3, true}}) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(t.tab().emulate(d.width, d.height, d.scale, d.mobile));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(placed(t.tab(), d.width, d.height));
    EXPECT_TRUE(t.same_screen());
  }
}

// A phone held upright asks to be turned, and held upright anyway its
// keypad and the buttons under the screen stay big enough for a finger;
// sideways the screen has the room and nothing asks. Screenshots of both
// go to test-artifacts/.
TEST_F(Browser, APhoneHeldUprightAsksToBeTurnedAndKeepsFingerSizedButtons) {
  struct Held {
    const char* name;
    Device device;
    bool asks;
  };
  const Held kHeld[] = {{"phone-upright", {"upright", 390, 844, 3, true}, true},
                        {"phone-sideways", {"sideways", 844, 390, 3, true}, false}};
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.tab().touch_screen());
  for (const Held& h : kHeld) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(t.tab().emulate(h.device.width, h.device.height, h.device.scale, h.device.mobile));
    t.tab().eval("location.reload()");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(t.same_screen(10000ms));
    EXPECT_TRUE(placed(t.tab(), h.device.width, h.device.height));
    json turn = t.tab().eval(
        "(() => { const e = document.getElementById('turn'); const r = e.getBoundingClientRect();"
        " return [getComputedStyle(e).display !== 'none', e.textContent, r.bottom <= "
        "document.getElementById('screen').getBoundingClientRect().top]; })()");
    // Shown above the screen, never over it.
    EXPECT_EQ(turn, json({h.asks, texts::kPageTurnSideways, true})) << "the prompt to turn the phone";
    // The smallest button a finger meets outside the screen, and which.
    json smallest = t.tab().eval(
        "(() => { let s = [9999, '']; document.querySelectorAll('#bar button').forEach(b => {"
        " if (b.offsetParent === null) return; const r = b.getBoundingClientRect();"
        " const m = Math.min(r.width, r.height); if (m < s[0]) s = [m, b.textContent]; }); return s; })()");
    ASSERT_TRUE(smallest.is_array()) << smallest.dump();
    if (h.asks) {
      EXPECT_GE(smallest[0].get<double>(), 44.0) << smallest.dump();
    }
    t.save_screenshot(std::string(h.name) + ".png");
  }
}

// The page's notice: its text and whether it offers to start again.
std::pair<std::string, bool> notice(cdp::Tab& tab) {
  json n = tab.eval(
      "(() => { const n = document.getElementById('notice'); return n.hidden ? null : "
      "[document.getElementById('notice-text').textContent, !document.getElementById('again').hidden]; })()");
  if (!n.is_array()) return {"", false};
  return {n[0].get<std::string>(), n[1].get<bool>()};
}

testing::AssertionResult shows_notice(cdp::Tab& tab, const std::string& text, bool again,
                                      std::chrono::milliseconds timeout = 5000ms) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::pair<std::string, bool> n;
  while ((n = notice(tab)) != std::make_pair(text, again)) {
    if (std::chrono::steady_clock::now() > deadline)
      return testing::AssertionFailure()
             << "notice: '" << n.first << "'" << (n.second ? " with the button" : "");
    std::this_thread::sleep_for(20ms);
  }
  return testing::AssertionSuccess();
}

// Whether any text the page shows or says besides the drill's own screen
// (notices, buttons, labels for screen readers) has a Latin letter in it.
testing::AssertionResult no_english(cdp::Tab& tab) {
  json text = tab.eval(
      "(() => { const b = document.body.cloneNode(true); b.querySelector('#screen').remove(); "
      "b.querySelectorAll('noscript').forEach(n => n.remove()); "
      "return b.textContent + Array.from(document.querySelectorAll('[aria-label]'), e => "
      "e.getAttribute('aria-label')).join(''); })()");
  if (!text.is_string()) return testing::AssertionFailure() << "no text";
  std::string t = text.get<std::string>();
  for (char c : t)
    if (std::isalpha(static_cast<unsigned char>(c))) return testing::AssertionFailure() << t;
  return testing::AssertionSuccess();
}

TEST_F(Browser, ACutConnectionOrAReloadGetsTheSameDrillBack) {
  wstest::CutProxy proxy(server_.port());
  TwinTab t(browser_, proxy.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  t.press(rt::InputEvent::alt(U'a'));
  t.press(rt::InputEvent::alt(U'a'));  // 出題: the second problem
  ASSERT_TRUE(t.same_screen());
  t.click("d", 1);
  t.type("3");
  ASSERT_TRUE(t.same_screen());
  // A Wi-Fi blip: the page says it reconnects, and then shows the drill as it was.
  proxy.cut();
  EXPECT_TRUE(shows_notice(t.tab(), "再接続中…", false, 3000ms));
  EXPECT_TRUE(shows_notice(t.tab(), "", false, 10000ms)) << "never reconnected";
  EXPECT_TRUE(t.same_screen());
  EXPECT_EQ(server_.sessions(), 1u);
  // It plays on where it was.
  t.type("1");
  t.press(rt::InputEvent::of(rt::Key::Tab));
  ASSERT_TRUE(t.same_screen());
  // A reload: the tab's key brings the drill back too.
  t.tab().eval("location.reload()");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(t.same_screen(10000ms));
  EXPECT_EQ(server_.sessions(), 1u);
  t.press(rt::InputEvent::alt(U'a'));
  EXPECT_TRUE(t.same_screen()) << "the third problem";
  // The server restarted: the drill is gone, and the page says so and offers a fresh start.
  wstest::TestServer restarted;
  proxy.retarget(restarted.port());
  proxy.cut();
  EXPECT_TRUE(shows_notice(t.tab(), "時間がたったか、サーバーが起動し直したため、前の続きからはできません。",
                           true, 10000ms));
  EXPECT_TRUE(no_english(t.tab()));
  t.tab().eval("document.getElementById('again').click()");
  EXPECT_TRUE(shows_notice(t.tab(), "", false));
  EXPECT_TRUE(restarted.wait_sessions(1));
  auto deadline = std::chrono::steady_clock::now() + 5s;
  json menu;
  while ((menu = t.tab().eval("document.getElementById('screen').textContent.includes('混合問題')")) !=
             true &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(menu, true) << "no start menu";
}

TEST_F(Browser, EveryEndIsToldInJapaneseWithAWayToStartAgain) {
  // 終了: the same button instead of a dimmed screen.
  {
    TwinTab t(browser_, server_.port());
    ASSERT_TRUE(t.same_screen(10000ms));
    t.tab().key("x", "KeyX", 'X', 1);
    EXPECT_TRUE(shows_notice(t.tab(), "終了しました。", true));
    EXPECT_TRUE(no_english(t.tab()));
    t.tab().eval("document.getElementById('again').click()");
    EXPECT_TRUE(shows_notice(t.tab(), "", false));
    EXPECT_TRUE(t.same_screen(5000ms)) << "a fresh start menu";
  }
  // Left alone past the idle timeout.
  {
    web::Limits limits;
    limits.idle_timeout = std::chrono::seconds(1);
    wstest::TestServer idle(wstest::scripted_config(limits));
    cdp::Tab tab(browser_, "http://127.0.0.1:" + std::to_string(idle.port()) + "/");
    EXPECT_TRUE(shows_notice(tab, "しばらく操作がなかったため、終了しました。", true));
    EXPECT_TRUE(no_english(tab));
  }
  // The server full: the page could not get a session at all.
  {
    web::Limits limits;
    limits.max_sessions = 1;
    wstest::TestServer full(wstest::scripted_config(limits));
    cdp::Tab first(browser_, "http://127.0.0.1:" + std::to_string(full.port()) + "/");
    ASSERT_TRUE(full.wait_sessions(1));
    cdp::Tab second(browser_, "http://127.0.0.1:" + std::to_string(full.port()) + "/");
    EXPECT_TRUE(shows_notice(
        second,
        "サーバーにつながりません（満員か、止まっています）。少したってから、もう一度始めてください。",
        true));
    EXPECT_TRUE(no_english(second));
    // The server stops: each page is told.
    full.stop();
    EXPECT_TRUE(shows_notice(first, "サーバーが止まりました。", true));
    EXPECT_TRUE(no_english(first));
  }
}

TEST_F(Browser, AKeyHeldDownForTenSecondsKeepsTheSession) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  t.tab().hold("Tab", "Tab", 9, 600, 60);
  json state = t.tab().eval("document.getElementById('screen').dataset.state");
  EXPECT_EQ(state, "open");
  EXPECT_TRUE(shows_notice(t.tab(), "", false, 100ms));
  EXPECT_EQ(server_.sessions(), 1u);
  // It still answers: 終了 ends it.
  t.tab().key("x", "KeyX", 'X', 1);
  EXPECT_TRUE(shows_notice(t.tab(), "終了しました。", true));
}

// A tap in the middle of the page's element `selector`; false when it is not shown.
bool tap_element(cdp::Tab& tab, const std::string& selector) {
  json box =
      tab.eval("(() => { const e = document.querySelector(" + json(selector).dump() +
               "); if (!e || e.offsetParent === null) return null; const r = e.getBoundingClientRect(); "
               "return [r.x, r.y, r.width, r.height]; })()");
  if (!box.is_array()) return false;
  tab.tap(box[0].get<double>() + box[2].get<double>() / 2, box[1].get<double>() + box[3].get<double>() / 2);
  return true;
}

// The server stops and comes back: while it is away the screen and the
// keypad look inactive and a tap is refused in words, not dropped unseen;
// once it is back the page starts a drill by itself.
TEST_F(Browser, WhenTheServerComesBackThePageReconnectsByItself) {
  wstest::CutProxy proxy(server_.port());
  TwinTab t(browser_, proxy.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  t.tab().eval("document.getElementById('pad').hidden = false");
  server_.stop();
  EXPECT_TRUE(shows_notice(t.tab(), texts::kPageServerStopped, true));
  json inactive = t.tab().eval(
      "[document.getElementById('screen').dataset.state, "
      "getComputedStyle(document.getElementById('screen')).opacity,"
      " document.querySelector('#pad button').getAttribute('aria-disabled'),"
      " getComputedStyle(document.querySelector('#pad button')).opacity]");
  EXPECT_EQ(inactive, json({"reconnecting", "0.45", "true", "0.4"}));
  ASSERT_TRUE(tap_element(t.tab(), "#pad button[data-text='5']"));
  auto deadline = std::chrono::steady_clock::now() + 5s;
  json refused;
  while ((refused = t.tab().eval("document.getElementById('refused').hidden ? '' : "
                                 "document.getElementById('refused').textContent")) !=
             texts::kPageWaitForLink &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(refused, texts::kPageWaitForLink) << "a tap without a link is refused where the pupil sees it";

  wstest::TestServer back;
  proxy.retarget(back.port());
  EXPECT_TRUE(back.wait_sessions(1, 30000ms)) << "the page never came back by itself";
  EXPECT_TRUE(shows_notice(t.tab(), "", false, 10000ms));
  // The old screen still shows the menu: what tells the page is back is
  // its state, which the new session's first screen opens.
  const char* kLive =
      "[document.getElementById('screen').dataset.state, "
      "document.querySelector('#pad button').getAttribute('aria-disabled'), "
      "document.getElementById('screen').textContent.includes('混合問題')]";
  deadline = std::chrono::steady_clock::now() + 10s;
  json live;
  while ((live = t.tab().eval(kLive)) != json({"open", "false", true}) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(live, json({"open", "false", true})) << "the page is live again, on the start menu";
}

testing::AssertionResult sound_is(cdp::Tab& tab, const std::string& want) {
  auto deadline = std::chrono::steady_clock::now() + 3s;
  json got;
  while ((got = tab.eval("document.body.dataset.sound || ''")) != want) {
    if (std::chrono::steady_clock::now() > deadline)
      return testing::AssertionFailure() << "sound: " << got.dump();
    std::this_thread::sleep_for(20ms);
  }
  return testing::AssertionSuccess();
}

TEST_F(Browser, ATapUnlocksTheSoundAndEachTabHasItsOwnMuteSwitch) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.tab().touch_screen());
  ASSERT_TRUE(t.tab().emulate(1024, 768, 1, true));
  ASSERT_TRUE(t.same_screen(10000ms));
  EXPECT_TRUE(sound_is(t.tab(), "")) << "locked until a gesture";
  t.tap("Command1");
  ASSERT_TRUE(t.same_screen());
  EXPECT_TRUE(sound_is(t.tab(), "on"));
  // The switch beside the screen, not on it: the drill does not see the tap.
  ASSERT_TRUE(tap_element(t.tab(), "#mute"));
  EXPECT_TRUE(sound_is(t.tab(), "muted"));
  EXPECT_EQ(t.tab().eval("document.getElementById('mute').getAttribute('aria-pressed')"), "true");
  EXPECT_TRUE(t.same_screen(500ms));
  // Kept for the tab through a reload, and only for it.
  t.tab().eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(t.same_screen(10000ms));
  EXPECT_TRUE(sound_is(t.tab(), "muted"));
  TwinTab other(browser_, server_.port());
  ASSERT_TRUE(other.same_screen(10000ms));
  other.press(rt::InputEvent::alt(U'a'));
  EXPECT_TRUE(sound_is(other.tab(), "on")) << "a key unlocks it in the other tab";
  EXPECT_TRUE(sound_is(t.tab(), "muted"));
  t.tab().front();
  ASSERT_TRUE(tap_element(t.tab(), "#mute"));
  EXPECT_TRUE(sound_is(t.tab(), "on"));
}

testing::AssertionResult tells_focus(cdp::Tab& tab, const std::string& want) {
  auto deadline = std::chrono::steady_clock::now() + 3s;
  json got;
  // Said in its own live region, which also describes the typing field.
  while ((got = tab.eval("[document.getElementById('where').textContent, "
                         "document.getElementById('keys').getAttribute('aria-describedby')]")) !=
         json::array({want, "where"})) {
    if (std::chrono::steady_clock::now() > deadline) return testing::AssertionFailure() << got.dump();
    std::this_thread::sleep_for(20ms);
  }
  return testing::AssertionSuccess();
}

TEST_F(Browser, AScreenReaderHearsWhereTheFocusIsAndNoFrames) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  EXPECT_TRUE(tells_focus(t.tab(), "（ｘ＋ａ）（ｘ＋ｂ）型 ボタン"));
  t.press(rt::InputEvent::of(rt::Key::Tab));
  EXPECT_TRUE(tells_focus(t.tab(), "（ｘ＋ａ）²型 ボタン"));
  t.press(rt::InputEvent::alt(U'a'));
  ASSERT_TRUE(t.same_screen());
  EXPECT_TRUE(tells_focus(t.tab(), "出題 ボタン"));
  t.press(rt::InputEvent::of(rt::Key::Tab));
  EXPECT_TRUE(tells_focus(t.tab(), "展開 ボタン"));
  t.click("d", 1);
  EXPECT_TRUE(tells_focus(t.tab(), "一つ目のかっこの定数の入力欄、空"));
  t.click("FUGOU2");
  EXPECT_TRUE(tells_focus(t.tab(), "符号 － ボタン"));  // the click turned it
  t.click("d", 1);
  t.type("5");
  t.click("kenzan");
  ASSERT_TRUE(t.same_screen());
  // The verdict keeps its own region; the focus moved to 出題 on its own.
  auto deadline = std::chrono::steady_clock::now() + 3s;
  while (t.said().rfind("不正解です。", 0) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.said().rfind("不正解です。", 0), 0u) << t.said();
  EXPECT_TRUE(tells_focus(t.tab(), "出題 ボタン"));
  // The wrong coefficients are marked without colour too, the right ones not.
  json marks = t.tab().eval(
      "(() => { const m = c => Array.from(document.querySelectorAll('#screen span.' + c)).filter(s => "
      "s.textContent.trim() && !s.classList.contains('bx')).map(s => getComputedStyle(s).textDecorationStyle "
      "+ ' ' + getComputedStyle(s).textDecorationLine); return [m('f12'), m('f2')]; })()");
  ASSERT_TRUE(marks.is_array() && !marks[0].empty()) << marks.dump();
  for (const json& m : marks[0]) EXPECT_EQ(m, "wavy underline");
  for (const json& m : marks[1]) EXPECT_NE(m.get<std::string>().find("none"), std::string::npos) << m;
  // Frames are drawn, not read.
  json exposed = t.tab().eval(
      "Array.from(document.querySelectorAll('#screen span')).filter(s => "
      "/[─│┌┐└┘═║╔╗╚╝]/.test(s.textContent) "
      "&& s.getAttribute('aria-hidden') !== 'true').length");
  EXPECT_EQ(exposed, 0);
  json hidden = t.tab().eval("document.querySelectorAll('#screen span[aria-hidden=\"true\"]').length");
  EXPECT_GT(hidden.get<int>(), 100);
}

// The frame cells of the page: [kind, style, x, y, width, height] in CSS pixels.
constexpr const char* kFrameCells = R"((() => Array.from(document.querySelectorAll('#screen span.bx'), s => {
  const r = s.getBoundingClientRect();
  const kind = ['h', 'v', 'tl', 'tr', 'bl', 'br'].find(k => s.classList.contains(k));
  return [kind, s.classList.contains('d') ? 'd' : 's', r.x, r.y, r.width, r.height];
}))())";

// Reads a screenshot in a blank tab and checks each frame cell's lines on
// the device pixel grid: in a cell a line covers the same pixels all along
// it, a row's (or column's) cells all put it on the same pixels, and a
// corner meets the lines beside and under it. The faults, at most 10.
constexpr const char* kCheckFrames = R"(async (png, cells, dpr) => {
  const img = new Image();
  img.src = 'data:image/png;base64,' + png;
  await img.decode();
  const canvas = document.createElement('canvas');
  canvas.width = img.width;
  canvas.height = img.height;
  const g = canvas.getContext('2d');
  g.drawImage(img, 0, 0);
  const data = g.getImageData(0, 0, img.width, img.height).data;
  const at = (x, y) => { const i = (y * img.width + x) * 4; return data[i] * 65536 + data[i + 1] * 256 + data[i + 2]; };
  const faults = [];
  const box = (c) => [Math.round(c[2] * dpr), Math.round(c[3] * dpr), Math.round(c[4] * dpr), Math.round(c[5] * dpr)];
  // The pixels across the cell that differ from its background, along a line at `along`.
  const across = (x0, y0, w, h, horizontal, along) => {
    const bg = at(x0, y0), lit = [];
    const n = horizontal ? h : w;
    for (let k = 0; k < n; k++) if ((horizontal ? at(x0 + along, y0 + k) : at(x0 + k, y0 + along)) !== bg) lit.push(k);
    return lit.join(',');
  };
  const rows = new Map(), cols = new Map();
  const byPlace = new Map();
  for (const c of cells) {
    const [x0, y0, w, h] = box(c);
    byPlace.set(Math.round(c[3] * 100) + ':' + Math.round(c[2] * 100), c);
    if (c[0] !== 'h' && c[0] !== 'v') continue;
    const horizontal = c[0] === 'h';
    // Along the cell but for its first and last pixel, where a neighbour's
    // text may be smoothed into it.
    const first = across(x0, y0, w, h, horizontal, 1);
    if (first === '') faults.push(['no line', c]);
    for (let k = 2; k < (horizontal ? w : h) - 1; k++)
      if (across(x0, y0, w, h, horizontal, k) !== first) { faults.push(['steps inside', c, first, k]); break; }
    const key = c[1] + (horizontal ? 'r' + y0 : 'c' + x0);
    const seen = horizontal ? rows : cols;
    if (!seen.has(key)) seen.set(key, first);
    else if (seen.get(key) !== first) faults.push(['steps between cells', c, first, seen.get(key)]);
  }
  // Corners: the horizontal part at the corner's edge as the line beside it.
  for (const c of cells) {
    if (!['tl', 'tr', 'bl', 'br'].includes(c[0]) || c[1] !== 's') continue;
    const [x0, y0, w, h] = box(c);
    const edge = c[0] === 'tl' || c[0] === 'bl' ? w - 1 : 0;
    const beside = byPlace.get(Math.round(c[3] * 100) + ':' + Math.round((c[0][1] === 'l' ? c[2] + c[4] : c[2] - c[4]) * 100));
    if (!beside || beside[0] !== 'h' || beside[1] !== 's') continue;
    const line = across(...box(beside), true, 0);
    // A corner's own line is all that differs along its edge column, besides any vertical part.
    const mine = across(x0, y0, w, h, true, edge);
    if (mine !== line) faults.push(['corner gap', c, mine, line]);
  }
  return faults.slice(0, 10).map(f => JSON.stringify(f));
})";

// After a reload, or a cut connection taken up again, the page says where
// the focus is before the pupil moves it.
TEST_F(Browser, AReloadedPageSaysWhereTheFocusIs) {
  wstest::CutProxy proxy(server_.port());
  TwinTab t(browser_, proxy.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  t.press(rt::InputEvent::alt(U'a'));
  t.press(rt::InputEvent::of(rt::Key::Tab));
  ASSERT_TRUE(t.same_screen());
  EXPECT_TRUE(tells_focus(t.tab(), "展開 ボタン"));
  t.tab().eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(t.same_screen(10000ms));
  EXPECT_TRUE(tells_focus(t.tab(), "展開 ボタン")) << "after the reload";
  // Told again on a new connection, though the words are the same.
  t.tab().eval(
      "window.toldAgain = false; new MutationObserver(() => { if "
      "(document.getElementById('where').textContent) window.toldAgain = true; })"
      ".observe(document.getElementById('where'), {childList: true, characterData: true, subtree: true})");
  proxy.cut();
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (t.tab().eval("window.toldAgain") != true && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.tab().eval("window.toldAgain"), true) << "after a cut connection";
  EXPECT_TRUE(tells_focus(t.tab(), "展開 ボタン"));
}

TEST_F(Browser, FramesLieOnWholeDevicePixelsAtEveryRatio) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  t.press(rt::InputEvent::alt(U'a'));  // a drill: single and double frames, boxes and buttons
  ASSERT_TRUE(t.same_screen());
  cdp::Tab blank(browser_, "about:blank");
  int width = 1280;
  for (double dpr : {1.0, 1.1, 1.25, 1.5, 2.0, 2.625, 3.0}) {
    SCOPED_TRACE("device pixel ratio " + std::to_string(dpr));
    t.tab().front();
    // A window a little wider each time, as zooming makes it, so that the page lays itself out.
    ASSERT_TRUE(t.tab().emulate(width += 7, 800, dpr));
    // Laid out anew for the ratio: the cells on whole device pixels (and the
    // page's second look at it, 200 ms after the resize, done).
    auto deadline = std::chrono::steady_clock::now() + 5s;
    json laid;
    while ((laid = t.tab().eval("(() => { const w = document.querySelector('#screen > .row > span')"
                                ".getBoundingClientRect().width * devicePixelRatio; "
                                "return innerWidth === " +
                                std::to_string(width) + " && Math.abs(w - Math.round(w)) < 0.01; })()")) !=
               true &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    ASSERT_EQ(laid, true) << "never laid out for the ratio";
    std::this_thread::sleep_for(400ms);
    json cells = t.tab().eval(kFrameCells);
    ASSERT_TRUE(cells.is_array() && cells.size() > 100) << cells.dump().substr(0, 200);
    std::string b64 = t.tab().screenshot_base64();
    ASSERT_FALSE(b64.empty());
    // Reading every pixel of a large screenshot takes a while on a loaded
    // machine, the more under the sanitizers; and a tab in the background
    // may never finish decoding the image: the checking tab comes to the front.
    blank.front();
    json faults = blank.eval("(" + std::string(kCheckFrames) + ")(" + json(b64).dump() + ", " + cells.dump() +
                                 ", " + std::to_string(dpr) + ")",
                             120s);
    ASSERT_TRUE(faults.is_array()) << faults.dump().substr(0, 300);
    EXPECT_EQ(faults.size(), 0u) << faults.dump();
  }
}

// The lowest contrast of any text on the page's screen against its
// background (WCAG's ratio), and the cell where it is.
constexpr const char* kLowestContrast = R"((() => {
  const lum = (css) => {
    const [r, g, b] = css.match(/\d+/g).slice(0, 3).map(Number).map(v => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  let lowest = [99, ''];
  document.querySelectorAll('#screen > .row').forEach((row, r) => Array.from(row.children).forEach((s, c) => {
    if (s.classList.contains('bx') || s.classList.contains('t') || !s.textContent.trim()) return;
    const st = getComputedStyle(s);
    const a = lum(st.color), b = lum(st.backgroundColor);
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < lowest[0]) lowest = [ratio, r + ',' + c + ' ' + s.textContent + ' ' + s.className];
  }));
  return lowest;
})())";

// Every drill with a box being typed into and its check row shown: the
// lowest contrast of any text of its screen is at least 4.5:1.
void every_drill_reads_four_and_a_half_to_one(TwinTab& t) {
  for (char drill : {'a', 'b', 'c', 'd'}) {
    SCOPED_TRACE(std::string("drill ") + drill);
    t.press(rt::InputEvent::alt(static_cast<char32_t>(drill)));
    t.click("d", 1);  // a box being typed into, in its colour
    t.type("5");
    t.press(rt::InputEvent::alt(U'c'));  // 展開: the check row's colours
    ASSERT_TRUE(t.same_screen()) << "the layout and the cells stay as they are";
    json lowest = t.tab().eval(kLowestContrast);
    ASSERT_TRUE(lowest.is_array()) << lowest.dump();
    EXPECT_GE(lowest[0].get<double>(), 4.5) << lowest.dump();
    t.press(rt::InputEvent::alt(U'm'));
  }
}

TEST_F(Browser, TheDefaultColoursGiveEveryTextOfTheDrillsFourAndAHalfToOne) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  every_drill_reads_four_and_a_half_to_one(t);
}

TEST_F(Browser, TheHighContrastSwitchGivesEveryTextOfTheDrillsFourAndAHalfToOne) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  json before = t.tab().eval(kLowestContrast);
  const json off = t.tab().eval("document.getElementById('contrast').textContent");
  t.tab().eval("document.getElementById('contrast').click()");
  EXPECT_EQ(t.tab().eval("document.getElementById('contrast').getAttribute('aria-pressed')"), "true");
  // On or off is told in its words, not only by the button's colour.
  const json on = t.tab().eval("document.getElementById('contrast').textContent");
  EXPECT_EQ(off, texts::kPageContrast);
  EXPECT_EQ(on, texts::kPageContrastOn);
  every_drill_reads_four_and_a_half_to_one(t);
  // Kept for the tab through a reload; off again, the palette of the drills as it was.
  t.tab().eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(t.same_screen(10000ms));
  EXPECT_EQ(t.tab().eval("document.body.classList.contains('contrast')"), true);
  EXPECT_EQ(t.tab().eval("document.getElementById('contrast').textContent"), on);
  t.tab().eval("document.getElementById('contrast').click()");
  EXPECT_EQ(t.tab().eval(kLowestContrast), before);
  EXPECT_EQ(t.tab().eval("document.getElementById('contrast').textContent"), off);
}

// Each colour index keeps its hue on the page, as text and as a ground,
// whatever shade makes it readable: green stays green, light red stays red;
// the greys stay grey. Hue in degrees, -1 for none.
TEST_F(Browser, EachColourKeepsItsHueAsTextAndAsGround) {
  struct Hue {
    int index;
    int degrees;
  };
  constexpr Hue kHues[] = {{0, -1}, {1, 240}, {2, 120},  {3, 180},  {4, 0},  {5, 300},  {6, 30},  {7, -1},
                           {8, -1}, {9, 240}, {10, 120}, {11, 180}, {12, 0}, {13, 300}, {14, 60}, {15, -1}};
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  // [hue, saturation] of a cell's computed text colour and background.
  json shown = t.tab().eval(
      "(() => { const row = document.querySelector('#screen > .row'); const out = [];"
      " const hs = (css) => { const [r, g, b] = css.match(/\\d+/g).slice(0, 3).map(v => v / 255);"
      "   const hi = Math.max(r, g, b), lo = Math.min(r, g, b), d = hi - lo;"
      "   if (d === 0) return [-1, 0];"
      "   let h = hi === r ? ((g - b) / d) % 6 : hi === g ? (b - r) / d + 2 : (r - g) / d + 4;"
      "   return [(h * 60 + 360) % 360, d / (1 - Math.abs(hi + lo - 1))]; };"
      " for (let i = 0; i < 16; i++) { const s = document.createElement('span'); s.className = 'f' + i + ' "
      "b' + i;"
      "   row.appendChild(s); const c = getComputedStyle(s); out.push([hs(c.color), hs(c.backgroundColor)]);"
      "   s.remove(); }"
      " return out; })()");
  ASSERT_TRUE(shown.is_array() && shown.size() == 16) << shown.dump();
  for (const Hue& want : kHues) {
    for (int ground = 0; ground < 2; ++ground) {
      SCOPED_TRACE(std::string(rt::kTextColours[static_cast<std::size_t>(want.index)].name) +
                   (ground ? " as ground" : " as text"));
      const json& hs = shown[static_cast<std::size_t>(want.index)][static_cast<std::size_t>(ground)];
      if (want.degrees < 0) {
        EXPECT_LT(hs[1].get<double>(), 0.05) << hs.dump();
        continue;
      }
      double off = std::abs(hs[0].get<double>() - want.degrees);
      EXPECT_LE(std::min(off, 360 - off), 15.0) << hs.dump();
      EXPECT_GT(hs[1].get<double>(), 0.3) << hs.dump();
    }
  }
}

}  // namespace

// The page's colours and texts are the program's: every text-mode colour of
// the palette on a cell's text and background, the labels, and the notice
// the page shows when the server stops.
TEST_F(Browser, ThePageShowsThePalettesColoursAndTheProgramsTexts) {
  TwinTab t(browser_, server_.port());
  ASSERT_TRUE(t.same_screen(10000ms));
  json colours = t.tab().eval(
      "(() => { const row = document.querySelector('#screen > .row'); const out = [];"
      " for (let i = 0; i < 16; i++) { const s = document.createElement('span'); s.className = 'f' + i + ' "
      "b' + i;"
      " row.appendChild(s); const c = getComputedStyle(s); out.push([c.color, c.backgroundColor]); "
      "s.remove(); }"
      " return out; })()");
  ASSERT_TRUE(colours.is_array() && colours.size() == 16) << colours.dump();
  for (int i = 0; i < 16; ++i) {
    auto css = [](std::uint32_t rgb) {
      return "rgb(" + std::to_string(rgb >> 16) + ", " + std::to_string((rgb >> 8) & 255) + ", " +
             std::to_string(rgb & 255) + ")";
    };
    const rt::TextColour& want = rt::kTextColours[static_cast<std::size_t>(i)];
    EXPECT_EQ(colours[i][0].get<std::string>(), css(want.rgb)) << "text colour " << i;
    EXPECT_EQ(colours[i][1].get<std::string>(), css(want.ground)) << "background " << i;
  }
  json labels = t.tab().eval(
      "[document.title, document.getElementById('screen').getAttribute('aria-label'),"
      " document.getElementById('keys').getAttribute('aria-label'), "
      "document.querySelector('noscript').textContent]");
  EXPECT_EQ(labels, json({"ソルニカ", "ソルニカの画面", "入力", "このページには JavaScript が必要です。"}));

  server_.stop();
  const std::string notice = std::string(texts::kPageServerStopped) + texts::kPageStartAgain;
  json shown;
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    shown = t.tab().eval(
        "[document.getElementById('notice').hidden, document.getElementById('notice').textContent]");
    if (shown == json({false, notice})) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(shown, json({false, notice}));
}
