/*
 * Plays drills as a pupil would: a step sends key messages, then reads until the grid or an
 * announcement shows the result, then lets the page settle. next_problem() and expand() are the
 * two halves of an answer, and the answer functions differ in how they choose the keys between
 * them. A failed ASSERT leaves only the function it stands in, so the calls between these
 * functions are wrapped to stop the caller too.
 */
#include "tests/support/page_play.h"

#include <gtest/gtest.h>

#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"

namespace wstest {

namespace {

using namespace std::chrono_literals;

// 出題: waits for the next problem's counter.
void next_problem(PageClient& page) {
  // Read before the key is sent: the new problem is recognised by this row changing.
  std::string before = page.grid.row_text(2);
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
  ASSERT_TRUE(page.read_until([&](const web::WireGrid& g) { return g.row_text(2) != before; }))
      << page.grid.row_text(2);
  page.settle(20ms);
}

void expand(PageClient& page, const std::string& keys, const std::string& said) {
  // Emptied first, or an announcement from an earlier step would end the wait at once.
  page.announcements.clear();
  for (const web::ClientMessage& m : e2e::messages_of(e2e::events_of(keys))) ASSERT_TRUE(page.send(m));
  ASSERT_TRUE(page.read_until([&](const web::WireGrid&) { return !page.announcements.empty(); }));
  // Only the start of the first announcement is compared, so the text after the verdict may vary.
  EXPECT_EQ(page.announcements.front().rfind(said, 0), 0u) << page.announcements.front();
}

}  // namespace

bool shows(const PageClient& page, const std::string& text) {
  for (int r = 0; r < rt::kRows; ++r)
    if (page.grid.row_text(r).find(text) != std::string::npos) return true;
  return false;
}

void open_drill(PageClient& page, char drill) {
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Alt, drill}));
  ASSERT_TRUE(page.read_until([](const web::WireGrid& g) {
    return g.row_text(2).find("第１問") != std::string::npos;
  })) << page.grid.row_text(2);
  page.settle(30ms);
}

void answer_wrong(PageClient& page) {
  ASSERT_NO_FATAL_FAILURE(next_problem(page));
  ASSERT_NO_FATAL_FAILURE(
      expand(page, e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand(), "不正解"));
  page.settle(20ms);
}

void answer_right(PageClient& page, char drill) {
  std::optional<std::string> keys;
  // A problem without keys is passed over by asking for the next, at most 200 times. The first
  // round asks too, so the problem on screen at the call is not the one answered.
  for (int n = 0; n < 200 && !keys; ++n) {
    ASSERT_NO_FATAL_FAILURE(next_problem(page));
    keys = e2e::right_answer_keys(drill, page.grid.row_text(e2e::kProblemRow));
  }
  ASSERT_TRUE(keys);
  ASSERT_NO_FATAL_FAILURE(expand(page, *keys, "正解です。"));
  // The announcement does not show that the box is drawn, so its row is waited for as well.
  ASSERT_TRUE(page.read_until([](const web::WireGrid& g) {
    return g.row_text(11).find("正解です。") != std::string::npos;
  })) << "the message box";
  page.settle(20ms);
}

void answer_with(PageClient& page,
                 const std::function<std::optional<std::pair<int, int>>(int r1, int r2)>& constants) {
  std::optional<std::pair<int, int>> typed;
  int r1 = 0, r2 = 0;
  for (int n = 0; n < 200 && !typed; ++n) {
    ASSERT_NO_FATAL_FAILURE(next_problem(page));
    std::optional<e2e::Quadratic> p = e2e::read_problem_row(page.grid.row_text(e2e::kProblemRow));
    // Only problems with a leading coefficient of 1 that split into two constants go on to
    // `constants`; for others `typed` stays empty and the loop continues.
    std::optional<std::pair<int, int>> r = p && p->a == 1 ? e2e::factor_constants(p->b, p->c) : std::nullopt;
    if (!r) continue;
    r1 = r->first;
    r2 = r->second;
    typed = constants(r1, r2);
  }
  ASSERT_TRUE(typed);
  // Sum and product decide, so the order does not matter: for 2 and 3, typing 3 and 2 also gives 5
  // and 6 and is right.
  const bool right = typed->first + typed->second == r1 + r2 && typed->first * typed->second == r1 * r2;
  const std::string keys = e2e::AnswerKeys()
                               .sign(typed->first)
                               .number(typed->first)
                               .sign(typed->second)
                               .number(typed->second)
                               .then_expand();
  ASSERT_NO_FATAL_FAILURE(expand(page, keys, right ? "正解です。" : "不正解"));
  // A right answer leaves a box open; it is closed here so that the caller can go straight on to
  // another problem.
  if (right) {
    ASSERT_TRUE(page.read_until([](const web::WireGrid& g) {
      return g.row_text(11).find("正解です。") != std::string::npos;
    })) << "the message box";
    page.settle(20ms);
    ASSERT_NO_FATAL_FAILURE(close_box(page, "正解です。"));
  }
  page.settle(20ms);
}

void answer_mistaken(PageClient& page, e2e::Slip slip) {
  std::optional<std::string> keys;
  for (int n = 0; n < 200 && !keys; ++n) {
    ASSERT_NO_FATAL_FAILURE(next_problem(page));
    // Gives nothing when this slip cannot be made on the problem shown, and another is then asked
    // for.
    keys = e2e::mistaken_answer_keys(slip, page.grid.row_text(e2e::kProblemRow));
  }
  ASSERT_TRUE(keys);
  ASSERT_NO_FATAL_FAILURE(expand(page, *keys, "不正解"));
  page.settle(20ms);
}

void close_box(PageClient& page, const std::string& text) {
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Enter}));
  // Looks at every row, so `text` must not also stand outside the box, or the wait cannot succeed.
  ASSERT_TRUE(page.read_until([&](const web::WireGrid&) { return !shows(page, text); })) << text;
  page.settle(20ms);
}

}  // namespace wstest
