/*
 * Drives the program by sending keys and waiting for the text each step should bring up, so no key
 * goes out before the screen is ready for it. The steps build on each other: start at the menu,
 * open a drill, answer, close the message. Failures carry the screen's text.
 */
#include "tests/support/drill_steps.h"

#include <optional>
#include <utility>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/exit_checks.h"

namespace e2e {

testing::AssertionResult start_at_menu(ptytest::PtyTerminal& term,
                                       const std::vector<std::pair<std::string, std::string>>& env,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> argv = {SOLNIKA_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  term.start(argv, env);
  if (!term.wait_for_text("終   了", kStartTimeout))
    return testing::AssertionFailure() << "no menu\n" << term.screen_text();
  return testing::AssertionSuccess();
}

testing::AssertionResult open_drill(ptytest::PtyTerminal& term, char letter) {
  term.send(alt(letter));
  if (!term.wait_for_text(question_label(1), kStepTimeout))
    return testing::AssertionFailure() << "Alt+" << letter << " showed no first question\n"
                                       << term.screen_text();
  // The label may show before the rest of the form is drawn; the problem row is read next, so the
  // output has to settle first.
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  return testing::AssertionSuccess();
}

testing::AssertionResult close_message(ptytest::PtyTerminal& term, std::string_view text) {
  if (!term.wait_for_text(text, kStepTimeout))
    return testing::AssertionFailure() << "no message " << text << "\n" << term.screen_text();
  // Sent only once the text is on screen, so that Enter reaches the message and not the form
  // beneath it.
  term.send("\r");
  if (!term.wait_until([&] { return !term.find_text(text); }, kStepTimeout))
    return testing::AssertionFailure() << "Enter left the message " << text << "\n" << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  return testing::AssertionSuccess();
}

// The ASSERT macros return from this function alone, so a caller that must not go on after a
// failure has to check for it. The message is left open for close_message.
void answer_first_problem_right(ptytest::PtyTerminal& term) {
  ASSERT_TRUE(open_drill(term, 'a'));
  std::optional<Quadratic> p = read_problem(term);
  ASSERT_TRUE(p) << term.screen_text();
  std::optional<std::pair<int, int>> r = factor_constants(p->b, p->c);
  ASSERT_TRUE(r) << term.row_text(kProblemRow);
  // For x² + 5x - 6 the pair is -1 and 6: the first sign is turned to － and the second stays ＋.
  term.send(AnswerKeys().sign(r->first).number(r->first).sign(r->second).number(r->second).then_expand());
  ASSERT_TRUE(term.wait_for_text("正解です。", kStepTimeout)) << term.screen_text();
}

void quit_with_owari(ptytest::PtyTerminal& term) {
  term.send(alt('x'));
  expect_clean_exit(term);
}

}  // namespace e2e
