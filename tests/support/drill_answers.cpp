/*
 * Turns a problem row into the keystrokes that answer it, rightly or with a chosen slip, and
 * keystrokes into events and page messages. The row is read as a quadratic, its factors are worked
 * out from the coefficients, and the drill's letter decides which fields are filled and in what
 * order.
 */
#include "tests/support/drill_answers.h"

#include <cmath>

#include "runtime/input_decoder.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"

namespace e2e {

namespace {
// The whole root of a perfect square, otherwise -1: 9 gives 3, while 8 rounds to 3 and fails the
// check, as does a negative number.
int root(int square) {
  int r = static_cast<int>(std::lround(std::sqrt(std::abs(square))));
  return square >= 0 && r * r == square ? r : -1;
}

std::string two_factors(int r1, int r2) {
  return AnswerKeys().sign(r1).number(r1).sign(r2).number(r2).then_expand();
}
}  // namespace

std::optional<std::string> right_answer_keys(char drill, const std::string& problem_row) {
  std::optional<Quadratic> p = read_problem_row(problem_row);
  if (!p) return std::nullopt;
  switch (drill) {
    case 'a': {
      std::optional<std::pair<int, int>> r = factor_constants(p->b, p->c);
      if (p->a != 1 || !r) return std::nullopt;
      return two_factors(r->first, r->second);
    }
    case 'b': {
      // A square (x + a)² has b = 2a and c = a²: -6 and 9 give a = -3. An odd b fails the 2 * a
      // test, because the division drops its remainder.
      int a = p->b / 2;
      if (p->a != 1 || p->b != 2 * a || p->c != a * a) return std::nullopt;
      return AnswerKeys().sign(a).number(a).then_expand();
    }
    case 'c': {
      int k = root(p->a), r = root(-p->c);
      // Below 1 covers both a zero and root's -1, so a positive constant is turned down here too.
      if (p->b != 0 || k < 1 || r < 1) return std::nullopt;
      // (k x + r)(k x - r): FUGOU1 stays "＋", FUGOU2 at the "－" a problem sets.
      return AnswerKeys().number(k).pass().number(r).number(k).pass().number(r).then_expand();
    }
    case 'd': {
      std::optional<std::pair<int, int>> r = factor_constants(p->b, p->c);
      if (p->a != 1 || !r || r->first == r->second) return std::nullopt;
      return two_factors(r->first, r->second);
    }
  }
  return std::nullopt;
}

std::optional<std::string> mistaken_answer_keys(Slip slip, const std::string& problem_row) {
  std::optional<Quadratic> p = read_problem_row(problem_row);
  if (!p || p->a != 1) return std::nullopt;
  std::optional<std::pair<int, int>> r = factor_constants(p->b, p->c);
  // Reversed signs of a pair that adds up to nothing would be the right answer.
  if (!r || r->first == 0 || r->second == 0 || r->first + r->second == 0) return std::nullopt;
  switch (slip) {
    case Slip::kSignsReversed:
      return two_factors(-r->first, -r->second);
    // With x² + 5x - 6 the pair is -1 and 6, so this types -1 and -6.
    case Slip::kOneSign:
      return two_factors(r->first, -r->second);
    case Slip::kBlank:
      return AnswerKeys().sign(r->first).number(r->first).then_expand();
  }
  return std::nullopt;
}

std::vector<rt::InputEvent> events_of(const std::string& keys) {
  rt::InputDecoder d;
  // All the keys go in before an event is taken, so an ESC and the letter after it are decoded
  // together.
  d.feed(keys);
  d.flush();
  std::vector<rt::InputEvent> out;
  rt::InputEvent e;
  while (d.next(e)) out.push_back(e);
  return out;
}

// Keeps the order of the events; one that has no message is skipped, so the result can be shorter.
std::vector<web::ClientMessage> messages_of(const std::vector<rt::InputEvent>& events) {
  std::vector<web::ClientMessage> out;
  for (const rt::InputEvent& e : events)
    if (std::optional<web::ClientMessage> m = web::message_for(e)) out.push_back(*m);
  return out;
}

}  // namespace e2e
