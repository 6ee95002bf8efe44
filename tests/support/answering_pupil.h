// A pupil at the (x＋a)(x＋b) drill's first level of a real server, over
// the page's protocol: answers rightly or wrongly and waits for the verdict,
// as the record's tests need them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/ws_client.h"

namespace e2e {

// A pupil at the (x＋a)(x＋b) drill's first level, over the page's protocol.
class AnsweringPupil {
 public:
  // In the default class, or with `target` "/c/CODE/ws" in class CODE.
  testing::AssertionResult start(int port, const std::string& target = "/ws") {
    wstest::Handshake h;
    h.target = target;
    if (!page_.open(port, h)) return testing::AssertionFailure() << page_.ws().error();
    page_.send(web::KeyMessage{web::KeyCode::Alt, 'a'});
    return wait_label();
  }

  // How a pupil answers: rightly; wrongly, the second constant one further
  // from zero; or with both constants' signs reversed.
  enum class Way { kRight, kOneFurther, kSignsReversed };

  // Answers the next problem that has two whole factors, rightly or not,
  // and waits until the page has the verdict. The problem and what was said
  // come back.
  testing::AssertionResult answer(bool right, e2e::Quadratic& problem, std::string& said) {
    return answer(right ? Way::kRight : Way::kOneFurther, problem, said);
  }
  testing::AssertionResult answer(Way way, e2e::Quadratic& problem, std::string& said) {
    const bool right = way == Way::kRight;
    std::optional<std::pair<int, int>> roots;
    for (int tries = 0; tries < 200; ++tries) {
      std::optional<e2e::Quadratic> p = e2e::read_problem_row(page_.grid.row_text(e2e::kProblemRow));
      if (p && p->a == 1) roots = e2e::factor_constants(p->b, p->c);
      if (roots) {
        problem = *p;
        break;
      }
      if (testing::AssertionResult r = next(); !r) return r;
    }
    if (!roots) return testing::AssertionFailure() << "no problem with whole factors";
    // A wrong answer: the second constant one further from zero.
    int r1 = roots->first, r2 = roots->second;
    if (way == Way::kOneFurther) r2 += r2 >= 0 ? 1 : -1;
    if (way == Way::kSignsReversed) {
      r1 = -r1;
      r2 = -r2;
    }
    std::string keys = e2e::AnswerKeys().sign(r1).number(r1).sign(r2).number(r2).then_expand();
    page_.announcements.clear();
    for (const web::ClientMessage& m : e2e::messages_of(e2e::events_of(keys)))
      if (!page_.send(m)) return testing::AssertionFailure() << "cannot send";
    if (!page_.read_until([&](const web::WireGrid&) { return !page_.announcements.empty(); }))
      return testing::AssertionFailure() << "no verdict";
    said = page_.announcements.front();
    right_ = right;
    return testing::AssertionSuccess();
  }

  // The name or seat number the page gives.
  bool name(const std::string& n) { return page_.send(web::NameMessage{n}); }

  // Reads until the server closes the page (it waits for that on SIGTERM).
  bool wait_closed() { return page_.wait_closed(std::chrono::seconds(5)); }

  // 出題, after closing the message box of a right answer.
  testing::AssertionResult next() {
    if (right_) {
      page_.read_until(
          [](const web::WireGrid& g) { return g.row_text(11).find("正解です。") != std::string::npos; });
      page_.send(web::KeyMessage{web::KeyCode::Enter});
      page_.settle(std::chrono::milliseconds(30));
      right_ = false;
    }
    page_.send(web::KeyMessage{web::KeyCode::Alt, 'a'});
    ++question_;
    return wait_label();
  }

 private:
  testing::AssertionResult wait_label() {
    std::string label = e2e::question_label(question_);
    if (!page_.read_until(
            [&](const web::WireGrid& g) { return g.row_text(2).find(label) != std::string::npos; }))
      return testing::AssertionFailure() << "no " << label << ": " << page_.grid.row_text(2);
    page_.settle(std::chrono::milliseconds(20));
    return testing::AssertionSuccess();
  }

  wstest::PageClient page_;
  int question_ = 1;
  bool right_ = false;
};

}  // namespace e2e
