// A web session without the network: its messages rebuild the very screen
// a headless run time shows for the same events, it says its verdicts,
// sends sound only when it may, and ends with the program.
#include "session/web_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "forms/registry.h"
#include "server/rate_limit.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"

namespace {

using namespace web;

struct Recorder : Outbox {
  void send(std::string m) override { sent.push_back(std::move(m)); }
  std::vector<std::string> sent;
};

// A session with a fixed clock next to a headless run time with the same
// clock, fed the same events.
struct Pair {
  Recorder out;
  rt::HeadlessRig rig;
  WebSession session;
  WireGrid grid;
  std::vector<std::string> announced;
  std::vector<NotesMessage> notes;
  std::vector<std::string> teacher_notes, hints;
  std::vector<std::optional<TaskProgress>> tasks;
  bool ended = false;

  explicit Pair(bool mute = false, PupilEvents* events = nullptr) : session(out, deps(), mute) {
    rig.clock.set_seconds(17);
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    session.listen(events, Pupil{7, "3-1", "はなこ"});
    session.start();
    take();
  }
  static SessionDeps deps() {
    auto clock = std::make_unique<rt::FixedClock>();
    clock->set_seconds(17);
    return SessionDeps{std::make_unique<rt::SeededRandom>(), std::move(clock)};
  }
  void take() {
    for (const std::string& m : out.sent) {
      ServerMessage s = decode_server(m);
      ASSERT_FALSE(std::holds_alternative<std::monostate>(s));
      if (grid.apply(s)) continue;
      if (auto* a = std::get_if<AnnounceMessage>(&s)) announced.push_back(a->text);
      if (auto* n = std::get_if<NotesMessage>(&s)) notes.push_back(*n);
      if (std::holds_alternative<EndMessage>(s)) ended = true;
      if (auto* t = std::get_if<TeacherNoteMessage>(&s)) teacher_notes.push_back(t->text);
      if (auto* h = std::get_if<HintMessage>(&s)) hints.push_back(h->text);
      if (auto* t = std::get_if<TaskMessage>(&s)) tasks.push_back(t->task);
    }
    out.sent.clear();
  }
  // The headless rig answers a message box with Enter once the events are
  // done; the page shows it until the pupil does, so the pupil does here.
  void send(const ClientMessage& m) {
    std::size_t boxes = rig.term.messages.size();
    session.receive(m);
    rig.term.send(to_events(m));
    take();
    if (rig.term.messages.size() == boxes) return;
    ASSERT_TRUE(session.runtime().modal_open());
    const std::vector<std::string>& shown = rig.term.messages.back().screen;
    for (int r = 0; r < rt::kRows; ++r) ASSERT_EQ(grid.row_text(r), shown[r]) << "row " << r;
    session.receive(KeyMessage{KeyCode::Enter});
    take();
  }
  void keys(const std::string& terminal_keys) {
    for (const ClientMessage& m : e2e::messages_of(e2e::events_of(terminal_keys))) send(m);
  }
  // The page's cells against the headless screen, every cell.
  void expect_same_screen() {
    const rt::ScreenBuffer& s = rig.rt.screen();
    for (int r = 0; r < rt::kRows; ++r)
      for (int c = 0; c < rt::kCols; ++c)
        ASSERT_EQ(grid.cells[r * rt::kCols + c], wire_cell(s.at(r, c))) << "row " << r << " col " << c;
    EXPECT_EQ(grid.cursor_row, rig.rt.cursor().row);
    EXPECT_EQ(grid.cursor_col, rig.rt.cursor().col);
  }
  std::string row(int r) const { return grid.row_text(r); }
};

TEST(WebSession, EveryDrillPlaysToItsRightAnswerAsInTheHeadlessRunTime) {
  for (char drill : {'a', 'b', 'c', 'd'}) {
    SCOPED_TRACE(std::string("drill ") + drill);
    Pair p;
    p.send(AudioReadyMessage{});
    p.expect_same_screen();
    p.send(KeyMessage{KeyCode::Alt, drill});
    p.expect_same_screen();
    std::optional<std::string> keys;
    for (int tries = 0; tries < 200 && !(keys = e2e::right_answer_keys(drill, p.row(e2e::kProblemRow)));
         ++tries)
      p.send(KeyMessage{KeyCode::Alt, 'a'});  // 出題
    ASSERT_TRUE(keys) << p.row(e2e::kProblemRow);
    p.keys(*keys);
    p.expect_same_screen();
    ASSERT_EQ(p.rig.term.messages.size(), 1u);
    EXPECT_EQ(p.rig.term.messages[0].text, "正解です。");
    ASSERT_EQ(p.announced, std::vector<std::string>{"正解です。"});
    std::size_t sent = 0;
    for (const NotesMessage& n : p.notes) {
      EXPECT_TRUE(n.background);
      sent += n.notes.size();
    }
    EXPECT_EQ(sent, p.rig.sound.all_notes().size());
    EXPECT_GT(sent, 0u);
    // メニュ－ and back to the menu, as in the terminal.
    p.send(KeyMessage{KeyCode::Alt, 'm'});
    p.expect_same_screen();
    EXPECT_NE(p.row(21).find("終   了"), std::string::npos) << p.row(21);
  }
}

TEST(WebSession, AWrongAnswerIsSaidWithTheWrongCoefficientsEachTime) {
  Pair p(/*mute=*/true);
  p.send(KeyMessage{KeyCode::Alt, 'a'});
  p.keys(e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand());
  p.expect_same_screen();
  ASSERT_EQ(p.announced.size(), 1u);
  EXPECT_EQ(p.announced[0].rfind("不正解です。", 0), 0u) << p.announced[0];
  EXPECT_NE(p.announced[0].find("定数項"), std::string::npos) << p.announced[0];
  // The same answer checked again is said again.
  p.send(KeyMessage{KeyCode::Alt, 'c'});
  EXPECT_EQ(p.announced.size(), 2u);
  EXPECT_TRUE(p.notes.empty()) << "muted";
}

// What a listener heard, and what the page had been sent by then.
struct Heard : PupilEvents {
  void joined(const Pupil& who, std::int64_t) override { said.push_back("joined " + who.name); }
  void judged(const Pupil& who, const Judged& j) override {
    said.push_back("judged " + who.class_code);
    judged_list.push_back(j);
    if (page) sent_by_then.push_back(page->sent.size());
  }
  void left(const Pupil& who, std::int64_t) override { said.push_back("left " + who.name); }
  void renamed(const Pupil& who, std::int64_t) override { said.push_back("renamed " + who.name); }
  void posed(const Pupil&, const Posed& what) override { posed_list.push_back(what); }
  const Recorder* page = nullptr;
  std::vector<Posed> posed_list;
  std::vector<std::string> said;
  std::vector<Judged> judged_list;
  std::vector<std::size_t> sent_by_then;
};

TEST(WebSession, ListenersHearEachExpansionBeforeThePageSeesItsVerdict) {
  Heard heard;
  {
    Pair p(/*mute=*/true, &heard);
    heard.page = &p.out;                    // emptied after every message the pair sends
    p.send(KeyMessage{KeyCode::Alt, 'a'});  // (x＋a)(x＋b)
    p.send(KeyMessage{KeyCode::Alt, 'a'});  // 出題
    // A wrong answer first: the constants typed as 0.
    p.keys(e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand());
    ASSERT_EQ(heard.judged_list.size(), 1u);
    const Judged& wrong = heard.judged_list[0];
    EXPECT_EQ(wrong.drill, "case1");
    EXPECT_EQ(wrong.level, 1);
    EXPECT_EQ(wrong.question, 2) << "the drill's first problem and 出題's";
    EXPECT_EQ(wrong.pa, 1);
    EXPECT_FALSE(wrong.verdict.right);
    EXPECT_TRUE(wrong.wrong[2]) << "the constant";
    EXPECT_EQ(wrong.answer, "（ｘ＋０）（ｘ＋０）");
    EXPECT_EQ(wrong.unix_ms, 1767225600000);
    // The right answer, as typed.
    p.send(KeyMessage{KeyCode::Alt, 'a'});
    std::optional<std::string> keys = e2e::right_answer_keys('a', p.row(e2e::kProblemRow));
    ASSERT_TRUE(keys);
    p.keys(*keys);
    ASSERT_EQ(heard.judged_list.size(), 2u);
    EXPECT_TRUE(heard.judged_list[1].verdict.right);
    EXPECT_EQ(heard.judged_list[1].wrong, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(heard.judged_list[1].question, 3);
    // Nothing of the verdict's screen had gone out when the listener heard it.
    EXPECT_EQ(heard.sent_by_then, (std::vector<std::size_t>{0, 0}));
    // Each problem was told once, when it came: the first, then two by 出題; keys and 展開 tell none.
    ASSERT_EQ(heard.posed_list.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(heard.posed_list[static_cast<std::size_t>(i)].question, i + 1);
      EXPECT_EQ(heard.posed_list[static_cast<std::size_t>(i)].drill, "case1");
    }
    EXPECT_EQ(heard.posed_list[1].pb, heard.judged_list[0].pb);
    EXPECT_EQ(heard.posed_list[1].pc, heard.judged_list[0].pc);
  }
  EXPECT_EQ(heard.said.front(), "joined はなこ");
  EXPECT_EQ(heard.said.back(), "left はなこ");
  EXPECT_EQ(std::count(heard.said.begin(), heard.said.end(), "judged 3-1"), 2);
}

// The teacher's message goes beside the screen: no message box opens, the
// screen and the focus stay, and the keys typed after it reach the drill;
// while no page is attached it waits for the next one.
TEST(WebSession, TheTeachersMessageTakesNoKeyFromTheDrill) {
  Pair p(/*mute=*/true);
  p.send(KeyMessage{KeyCode::Alt, 'a'});
  p.keys(e2e::AnswerKeys().pass().number(2).keys());
  const WireGrid before = p.grid;
  p.session.notice("あと５分です");
  p.take();
  EXPECT_EQ(p.teacher_notes, std::vector<std::string>{"あと５分です"});
  EXPECT_FALSE(p.session.runtime().modal_open());
  EXPECT_EQ(p.grid.cells, before.cells);
  EXPECT_EQ(p.grid.cursor_col, before.cursor_col);
  p.keys("3");
  p.expect_same_screen();
  Recorder later;
  p.session.detach();
  p.session.notice("先生の話を聞きましょう。");
  p.session.attach(later);
  std::vector<std::string> told;
  for (const std::string& m : later.sent) {
    ServerMessage said = decode_server(m);
    if (auto* t = std::get_if<TeacherNoteMessage>(&said)) told.push_back(t->text);
  }
  EXPECT_EQ(told, std::vector<std::string>{"先生の話を聞きましょう。"});
}

// Hints: none while they are off; once on, none after the first wrong
// answer to a problem, the pattern's after the second (and in the record's
// event), gone with the next problem.
TEST(WebSession, AHintComesOnlyWhenOnAndAfterTheSecondWrongAnswerToOneProblem) {
  Heard heard;
  Pair p(/*mute=*/true, &heard);
  const std::string blank = "空いている欄があります。かっこの中の数を全部入れよう";
  const std::string empty_boxes = e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand();
  p.send(KeyMessage{KeyCode::Alt, 'a'});
  p.keys(empty_boxes);
  p.send(KeyMessage{KeyCode::Alt, 'c'});
  EXPECT_TRUE(p.hints.empty()) << "hints are off";
  p.session.set_hints(1, true);
  p.send(KeyMessage{KeyCode::Alt, 'a'});  // 出題
  p.keys(empty_boxes);
  EXPECT_TRUE(p.hints.empty()) << "one wrong answer";
  p.send(KeyMessage{KeyCode::Alt, 'c'});
  EXPECT_EQ(p.hints, std::vector<std::string>{blank});
  ASSERT_EQ(heard.judged_list.size(), 4u);
  EXPECT_EQ(heard.judged_list[2].hint, "");
  EXPECT_EQ(heard.judged_list[3].hint, blank);
  EXPECT_EQ(heard.judged_list[3].mistake, "blank");
  // A third wrong answer keeps the hint, and the record says it was shown.
  p.send(KeyMessage{KeyCode::Alt, 'c'});
  EXPECT_EQ(p.hints.size(), 1u);
  EXPECT_EQ(heard.judged_list[4].hint, blank);
  // The next problem takes it away; so does turning hints off, and an older setting changes nothing.
  p.send(KeyMessage{KeyCode::Alt, 'a'});
  EXPECT_EQ(p.hints, (std::vector<std::string>{blank, ""}));
  p.keys(empty_boxes);
  p.send(KeyMessage{KeyCode::Alt, 'c'});
  EXPECT_EQ(p.hints.back(), blank);
  p.session.set_hints(0, false);
  p.take();
  EXPECT_EQ(p.hints.back(), blank) << "an older setting";
  p.session.set_hints(2, false);
  p.take();
  EXPECT_EQ(p.hints.back(), "");
  p.expect_same_screen();
}

// The class's task: the page is told it, and each right answer at its drill
// and level counts toward it (another level's do not); a new task starts from 0.
TEST(WebSession, TheTasksProgressCountsRightAnswersAtItsDrillAndLevel) {
  Heard heard;
  Pair p(/*mute=*/true, &heard);
  p.session.set_task(5, ClassTask{5, "case1", 1, 2});
  p.take();
  ASSERT_EQ(p.tasks.size(), 1u);
  EXPECT_EQ(p.tasks[0], (TaskProgress{"case1", 1, 2, 0}));
  p.send(KeyMessage{KeyCode::Alt, 'a'});
  auto answer_right = [&] {
    std::optional<std::string> keys;
    for (int n = 0; n < 200 && !(keys = e2e::right_answer_keys('a', p.row(e2e::kProblemRow))); ++n)
      p.send(KeyMessage{KeyCode::Alt, 'a'});
    ASSERT_TRUE(keys);
    p.keys(*keys);
  };
  answer_right();
  p.keys(e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand());
  answer_right();
  EXPECT_EQ(p.tasks.back(), (TaskProgress{"case1", 1, 2, 2}));
  EXPECT_EQ(heard.judged_list.back().task, 5u);
  EXPECT_EQ(heard.judged_list.back().task_done, 2);
  p.session.set_task(6, ClassTask{6, "case1", 2, 3});
  p.take();
  EXPECT_EQ(p.tasks.back(), (TaskProgress{"case1", 2, 3, 0}));
  answer_right();  // level 1: not this task's
  EXPECT_EQ(p.tasks.back(), (TaskProgress{"case1", 2, 3, 0}));
  p.session.set_task(7, std::nullopt);
  p.take();
  EXPECT_EQ(p.tasks.back(), std::nullopt);
}

// The page sends the pupil's name after it connects and again when it is
// changed; one that would not show as itself is ignored, the old one stays.
TEST(WebSession, ANameIsTakenTrimmedAndABadOneLeavesTheOldOne) {
  Heard heard;
  Pair p(/*mute=*/true, &heard);
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"  出席番号12 ", "出席番号12"},
      {"\u202Eevil", "出席番号12"},
      {std::string(21, 'a'), "出席番号12"},
      {"さくら", "さくら"},
      {"a\x01b", "さくら"},
      {"", ""},
  };
  for (const auto& [given, kept] : steps) {
    p.send(NameMessage{given});
    EXPECT_EQ(p.session.pupil().name, kept) << testing::PrintToString(given);
  }
  EXPECT_TRUE(p.out.sent.empty()) << "a name changes nothing on the screen";
  std::vector<std::string> renames;
  for (const std::string& s : heard.said)
    if (s.rfind("renamed", 0) == 0) renames.push_back(s);
  EXPECT_EQ(renames, (std::vector<std::string>{"renamed 出席番号12", "renamed さくら", "renamed "}));
}

TEST(WebSession, NoSoundBeforeThePageUnlocksItsAudio) {
  Pair p;
  p.send(KeyMessage{KeyCode::Alt, 'a'});
  p.send(KeyMessage{KeyCode::Alt, 'c'});  // 展開 of the empty answer: the low tone
  EXPECT_TRUE(p.notes.empty());
  EXPECT_FALSE(p.rig.sound.tones.empty());
  p.send(AudioReadyMessage{});
  p.out.sent.clear();
  p.session.receive(KeyMessage{KeyCode::Alt, 'c'});
  p.rig.term.send({rt::InputEvent::alt(U'c')});
  // A new sound replaces the one still sounding: a hush first, then the tone.
  ASSERT_GE(p.out.sent.size(), 2u);
  EXPECT_EQ(static_cast<ServerType>(p.out.sent[0][0]), ServerType::Hush);
  p.take();
  ASSERT_EQ(p.notes.size(), 1u);
  ASSERT_EQ(p.notes[0].notes.size(), 1u);
  EXPECT_FLOAT_EQ(p.notes[0].notes[0].hz, 220);
  EXPECT_NEAR(p.notes[0].notes[0].length, 5 / 18.2, 1e-6);
}

TEST(WebSession, RedrawAndResizeSendTheWholeScreenAgain) {
  Pair p;
  for (const ClientMessage& m :
       {ClientMessage(KeyMessage{KeyCode::Redraw}), ClientMessage(ResizeMessage{800, 600})}) {
    p.session.receive(m);
    ASSERT_EQ(p.out.sent.size(), 1u);
    EXPECT_EQ(static_cast<ServerType>(p.out.sent[0][0]), ServerType::Screen);
    p.take();
  }
  // An event that changes nothing sends nothing.
  p.session.receive(TextMessage{U"z"});
  EXPECT_TRUE(p.out.sent.empty());
}

TEST(WebSession, OwariEndsTheSessionAndNothingFollows) {
  Pair p;
  p.send(KeyMessage{KeyCode::Alt, 'x'});
  EXPECT_TRUE(p.session.ended());
  EXPECT_TRUE(p.ended);
  p.session.receive(KeyMessage{KeyCode::Tab});
  EXPECT_TRUE(p.out.sent.empty());
}

TEST(RateLimit, ABurstThenTheRate) {
  using namespace std::chrono;
  RateLimit::Clock::time_point t0{};
  RateLimit r(10, 20, t0);
  int taken = 0;
  for (int i = 0; i < 100; ++i) taken += r.take(t0);
  EXPECT_EQ(taken, 20);
  EXPECT_FALSE(r.take(t0 + milliseconds(50)));
  EXPECT_TRUE(r.take(t0 + milliseconds(100)));
  EXPECT_FALSE(r.take(t0 + milliseconds(100)));
  taken = 0;
  for (int i = 0; i < 100; ++i) taken += r.take(t0 + seconds(60));
  EXPECT_EQ(taken, 20) << "the bucket holds no more than its burst";
}

}  // namespace
