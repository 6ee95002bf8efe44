// A drill's state as bytes and back, over every drill of the catalogue: a
// session taken up from the bytes shows the very screen the first one
// showed, and goes on from there as the first one does; bytes that are not
// a snapshot are refused, whole or cut short.
#include "session/drill_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "forms/catalogue.h"
#include "runtime/text.h"
#include "session/web_session.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"

namespace {

using namespace web;

struct Nowhere : Outbox {
  void send(std::string) override {}
};

// What a keeper hears of one session.
struct Keeper : DrillKeeper {
  std::string last;
  int saves = 0;
  void keyed(const Pupil&, const KeyHash&) override {}
  void saved(const Pupil&, const std::string& state, std::int64_t) override {
    last = state;
    ++saves;
  }
  void keep_on_stop() override {}
  std::vector<StoredDrill> stored(std::int64_t, std::int64_t) override { return {}; }
  void restored(const Pupil&, const StoredDrill&) override {}
  void let_go(const StoredDrill&) override {}
};

// A generator that starts again from each seed: the drills reseed from the
// clock before every problem, so two sessions at the same clock draw the
// same problems whatever each drew before (the snapshot keeps no
// generator: a drill taken up draws its next problems afresh).
struct Reseeded : rt::Random {
  rt::SeededRandom inner;
  void seed(double s) override {
    inner = rt::SeededRandom();
    inner.seed(s);
  }
  double next() override { return inner.next(); }
};

SessionDeps deps() {
  auto clock = std::make_unique<rt::FixedClock>();
  clock->set_seconds(17);
  return SessionDeps{std::make_unique<Reseeded>(), std::move(clock)};
}

struct Session {
  Nowhere out;
  Keeper keeper;
  WebSession web{out, deps(), true};
  Session() { web.keep_with(&keeper); }
  void play(const std::string& keys) {
    for (const ClientMessage& m : e2e::messages_of(e2e::events_of(keys))) web.receive(m);
  }
  std::string problem_row() {
    const rt::ScreenBuffer& s = web.runtime().screen();
    std::string row;
    // As the page shows it: the program's glyphs as the letters they are.
    for (int c = 0; c < rt::kCols; ++c) {
      const rt::Cell& cell = s.at(e2e::kProblemRow, c);
      if (cell.ch != rt::kWideTail) row += rt::utf8_encode(std::u32string(1, wire_cell(cell).ch));
    }
    return row;
  }
};

// The menu's letter of a drill: its caption's access key.
char letter_of(const forms::DrillEntry& e) {
  std::string caption = e.caption;
  std::size_t amp = caption.find('&');
  return static_cast<char>(std::tolower(static_cast<unsigned char>(caption.at(amp + 1))));
}

// Where a pupil may be in a drill when the server goes.
struct Scene {
  const char* what;
  std::string (*keys)(char drill, Session& s);
  bool (*reached)(const DrillSnapshot& s);  // the scene is what it says
};

bool typed(const DrillSnapshot& s) {
  return std::any_of(s.boxes.begin(), s.boxes.end(), [](const BoxSnapshot& b) { return !b.text.empty(); });
}

// The focus is on 出題 as a drill opens, which AnswerKeys starts from.
const Scene kScenes[] = {
    {"a box half typed",
     [](char d, Session&) {
       return (d == 'c' ? e2e::AnswerKeys() : e2e::AnswerKeys().pass()).number(3).keys();
     },
     [](const DrillSnapshot& s) { return typed(s) && s.focus_name != "syutudai"; }},
    {"a sign turned and a box typed",
     [](char d, Session&) {
       // The (x＋a)(x－a) drill's x coefficient comes before its first sign.
       return (d == 'c' ? e2e::AnswerKeys().number(1) : e2e::AnswerKeys()).sign(-2).number(5).keys();
     },
     [](const DrillSnapshot& s) { return typed(s) && s.drill->sign1 == -1; }},
    {"a wrong answer checked", [](char, Session&) { return e2e::AnswerKeys().number(7).then_expand(); },
     [](const DrillSnapshot& s) {
       return s.drill->verdict && !s.drill->verdict->right && !s.drill->mistake.empty();
     }},
    {"up a level, then the top one, a box typed",
     [](char, Session&) {
       return e2e::alt('u') + e2e::alt('t') + e2e::alt('a') +
              e2e::AnswerKeys().number(4).pass().number(2).keys();
     },
     [](const DrillSnapshot& s) { return s.drill->level > 1 && typed(s); }},
    {"a right answer's box open",
     [](char d, Session& s) {
       for (int tries = 0; tries < 50; ++tries) {
         if (std::optional<std::string> keys = e2e::right_answer_keys(d, s.problem_row())) return *keys;
         s.play(e2e::alt('a'));
       }
       return std::string();
     },
     [](const DrillSnapshot& s) { return s.modal && s.box_after != drill::AfterBox::None; }},
    {"the mixed drill's other answer form", [](char, Session&) { return e2e::alt('p') + "\t2"; },
     [](const DrillSnapshot& s) { return s.form != "nii" || s.drill->ansform == -1; }},
};

std::string text_of(const rt::ScreenBuffer& s) {
  std::string out;
  for (int r = 0; r < rt::kRows; ++r) {
    for (int c = 0; c < rt::kCols; ++c)
      if (s.at(r, c).ch != rt::kWideTail) out += rt::utf8_encode(std::u32string(1, s.at(r, c).ch));
    out += "\n";
  }
  return out;
}

void expect_same(Session& a, Session& b, const std::string& where) {
  EXPECT_TRUE(a.web.runtime().screen() == b.web.runtime().screen())
      << where << "\n"
      << text_of(a.web.runtime().screen()) << text_of(b.web.runtime().screen());
  EXPECT_EQ(a.web.runtime().cursor().row, b.web.runtime().cursor().row) << where;
  EXPECT_EQ(a.web.runtime().cursor().col, b.web.runtime().cursor().col) << where;
  EXPECT_EQ(snapshot_of(a.web.runtime()), snapshot_of(b.web.runtime())) << where;
}

TEST(DrillSnapshot, EveryDrillOfTheCatalogueComesBackAsItWasAndGoesOnAlike) {
  for (const forms::DrillEntry& entry : forms::drills()) {
    for (const Scene& scene : kScenes) {
      SCOPED_TRACE(std::string(entry.form()) + ": " + scene.what);
      Session a;
      a.web.start();
      a.web.keyed(KeyHash{});
      const char d = letter_of(entry);
      a.play(e2e::alt(d));
      a.play(scene.keys(d, a));
      std::optional<DrillSnapshot> s = snapshot_of(a.web.runtime());
      ASSERT_TRUE(s);
      ASSERT_EQ(s->form, entry.form());
      EXPECT_TRUE(scene.reached(*s)) << "not reached";
      const std::string bytes = encode_snapshot(*s);
      EXPECT_EQ(decode_snapshot(bytes), s);
      EXPECT_EQ(a.keeper.last, bytes) << "the keeper heard of the state after the last step";

      Session b;
      ASSERT_TRUE(b.web.restore(bytes));
      expect_same(a, b, "taken up");
      // On from there: the box closed or the text tidied, a check, a new problem.
      for (const std::string& keys : {std::string("\r"), std::string("\t"), e2e::alt('c'), std::string("\r"),
                                      e2e::alt('a'), std::string("\t\t\t1")}) {
        a.play(keys);
        b.play(keys);
        expect_same(a, b, "after " + keys);
      }
      EXPECT_EQ(b.keeper.last, a.keeper.last) << "kept on alike";
    }
  }
}

TEST(DrillSnapshot, TheMenuAndItsFocusComeBack) {
  Session a;
  a.web.start();
  a.web.keyed(KeyHash{});
  a.play("\t\t");
  Session b;
  ASSERT_TRUE(b.web.restore(a.keeper.last));
  expect_same(a, b, "the menu");
  a.play("\r");
  b.play("\r");
  expect_same(a, b, "the drill its focused button opens");
}

TEST(DrillSnapshot, BytesThatAreNoSnapshotAreRefused) {
  Session a;
  a.web.start();
  a.web.keyed(KeyHash{});
  a.play(e2e::alt('b') + e2e::alt('u') + "\t\t3" + e2e::alt('c'));
  const std::string bytes = a.keeper.last;
  ASSERT_TRUE(decode_snapshot(bytes));
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(decode_snapshot(bytes.substr(0, n))) << "cut at " << n;
  EXPECT_FALSE(decode_snapshot(bytes + "x")) << "with more after it";
  std::string other = bytes;
  other[0] = static_cast<char>(kSnapshotFormat + 1);
  EXPECT_FALSE(decode_snapshot(other)) << "of a later layout";

  DrillSnapshot s = *decode_snapshot(bytes);
  struct Spoiled {
    const char* what;
    void (*spoil)(DrillSnapshot&);
  };
  const Spoiled spoiled[] = {
      {"a form the program has not", [](DrillSnapshot& x) { x.form = "case9"; }},
      {"a level beyond the drill's", [](DrillSnapshot& x) { x.drill->level = 4; }},
      {"a counter below zero", [](DrillSnapshot& x) { x.drill->qnum2 = -1; }},
      {"the menu with a drill's state", [](DrillSnapshot& x) { x.form = "Kaisi"; }},
      {"a drill without its state", [](DrillSnapshot& x) { x.drill.reset(); }},
  };
  for (const Spoiled& c : spoiled) {
    DrillSnapshot x = s;
    c.spoil(x);
    EXPECT_FALSE(decode_snapshot(encode_snapshot(x))) << c.what;
  }
  // A pattern its drill's table has not (a later program's) reads as another mistake.
  DrillSnapshot later = s;
  later.drill->mistake = "made-up";
  std::optional<DrillSnapshot> read = decode_snapshot(encode_snapshot(later));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->drill->mistake, drill::mistake::kOther);

  Session b;
  EXPECT_FALSE(b.web.restore(bytes.substr(0, bytes.size() / 2)));
  EXPECT_EQ(b.web.runtime().active(), nullptr) << "nothing shown";
}

}  // namespace
