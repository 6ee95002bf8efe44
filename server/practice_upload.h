// An upload of the practice page: the pupil's join code and the answers
// kept in the tab, as JSON,
//   {"code": "abcd-efgh", "answers": [{"id": "<32 hex>", "unix_ms": ...,
//    "drill": "...", "level": 1, "question": 3, "pa": 1, "pb": 5, "pc": 6,
//    "answer": "(x＋2)(x＋3)", "expansion": [1, 5, 6], "right": true,
//    "mistake": ""}, ...]}
// Nothing of an answer is taken on trust: the drill must be one of the
// catalogue's at one of its levels, the problem and the answer's expansion
// within the drills' numbers, and the verdict is worked out again here
// from them; an answer is right only when every coefficient is and the
// page found the form right too (a form's rule on the shape of the answer
// is the drill's own). Fields beyond these are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/practice_answer.h"

namespace web {

// Bytes of an upload, answers in one.
inline constexpr std::size_t kMaxPracticeBody = 64 * 1024;
inline constexpr std::size_t kMaxPracticeAnswers = 100;
// How far back an answer may have been given, and how far ahead of the
// server's clock a tablet's may run.
inline constexpr std::int64_t kPracticeKeptMs = 366LL * 24 * 3600 * 1000;
inline constexpr std::int64_t kPracticeClockAheadMs = 24LL * 3600 * 1000;

struct PracticeUpload {
  std::string code;  // as typed; the class list reads it
  std::vector<PracticeAnswer> answers;
  std::string refused;  // why the upload is not taken; "" when it is
};

PracticeUpload read_practice_upload(std::string_view body, std::int64_t now_ms);

}  // namespace web
