/*
 * Reads an upload from JSON into typed answers, checking each field before it is used.
 * read_practice_upload handles the envelope and hands each answer to read_answer, which returns ""
 * or the reason it refuses. One refused answer refuses the whole upload. The marks are computed
 * here from the numbers sent, so the page's own verdict can only lower the result.
 */
#include "server/practice_upload.h"

#include <nlohmann/json.hpp>

#include "drill/misconception.h"
#include "forms/catalogue.h"
#include "session/plain_text.h"

namespace web {

namespace {

using json = nlohmann::json;

// Beyond every problem the drills pose, and beyond 32 bits none is right.
constexpr std::int64_t kMaxProblem = 100000;
// Far wider than 32 bits on purpose: an expansion of 3000000000 is accepted and marked Overflow,
// while one beyond this bound refuses the upload.
constexpr std::int64_t kMaxExpansion = std::int64_t{1} << 40;
constexpr int kMaxQuestion = 100000;
constexpr std::size_t kMaxAnswerChars = 80;

// Lower case only, so one id has a single spelling.
bool hex_id(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Both bounds are included. A number written as 5.0 is a float in JSON and fails. `out` is written
// even when the value is out of range, so callers must not use it after false.
bool integer_in(const json& v, std::int64_t low, std::int64_t high, std::int64_t& out) {
  if (!v.is_number_integer()) return false;
  out = v.get<std::int64_t>();
  return out >= low && out <= high;
}

// The range is tested first, so a coefficient beyond 32 bits is Overflow and not merely Wrong.
drill::Mark mark(std::int64_t expanded, int problem) {
  if (expanded > INT32_MAX || expanded < INT32_MIN) return drill::Mark::Overflow;
  return expanded == problem ? drill::Mark::Right : drill::Mark::Wrong;
}

// The answer, or why not.
std::string read_answer(const json& a, std::int64_t now_ms, PracticeAnswer& out) {
  if (!a.is_object()) return "an answer is not an object";
  // A missing field reads as JSON null, which fails each type check below, so absent and mistyped
  // fields share one refusal. The null is static because the lambda returns a reference.
  auto field = [&](const char* name) -> const json& {
    static const json none;
    auto it = a.find(name);
    return it == a.end() ? none : *it;
  };
  if (!field("id").is_string() || !hex_id(field("id").get<std::string>()))
    return "an answer's id is not 32 hex digits";
  out.id = field("id").get<std::string>();
  Judged& j = out.judged;
  if (!field("drill").is_string()) return "an answer names no drill";
  // Looked up before the level is read, since the drill's shape sets the highest level.
  const forms::DrillEntry* drill = forms::find_drill(field("drill").get<std::string>());
  if (!drill) return "an answer's drill is not one of this server's";
  j.drill = drill->form();
  std::int64_t n = 0;
  if (!integer_in(field("unix_ms"), now_ms - kPracticeKeptMs, now_ms + kPracticeClockAheadMs, n))
    return "an answer's time is out of range";
  j.unix_ms = n;
  if (!integer_in(field("level"), 1, drill->shape->levels, n)) return "an answer's level is out of range";
  j.level = static_cast<int>(n);
  if (!integer_in(field("question"), 1, kMaxQuestion, n)) return "an answer's question is out of range";
  j.question = static_cast<int>(n);
  std::int64_t pa = 0, pb = 0, pc = 0;
  // The first coefficient starts at 1, so the problem always has a square term; the other two may
  // be zero or negative.
  if (!integer_in(field("pa"), 1, kMaxProblem, pa) ||
      !integer_in(field("pb"), -kMaxProblem, kMaxProblem, pb) ||
      !integer_in(field("pc"), -kMaxProblem, kMaxProblem, pc))
    return "an answer's problem is out of range";
  j.pa = static_cast<int>(pa);
  j.pb = static_cast<int>(pb);
  j.pc = static_cast<int>(pc);
  const json& e = field("expansion");
  // The size is fixed before indexing: square, linear and constant coefficient, in the order of
  // pa, pb and pc.
  if (!e.is_array() || e.size() != 3) return "an answer has no expansion";
  for (std::size_t i = 0; i < 3; ++i)
    if (!integer_in(e[i], -kMaxExpansion, kMaxExpansion, j.expansion[i]))
      return "an answer's expansion is out of range";
  if (!field("answer").is_string()) return "an answer has no answer row";
  std::optional<std::string> row = plain_text(field("answer").get<std::string>(), kMaxAnswerChars);
  if (!row) return "an answer's row is not plain text";
  j.answer = *row;
  if (!field("right").is_boolean()) return "an answer has no verdict";
  // Judged again: the marks from the numbers, the whole only as right as they are.
  drill::Verdict& v = j.verdict;
  v.x2 = mark(j.expansion[0], j.pa);
  v.x = mark(j.expansion[1], j.pb);
  v.constant = mark(j.expansion[2], j.pc);
  // With the problem 1, 5, 6 and the expansion 1, 5, 7 the constant is Wrong, so the answer is
  // wrong even if the page sent true. With all marks right, a false from the page still stands.
  v.right = field("right").get<bool>() && v.every_mark_right();
  // Overflow counts as wrong here too.
  j.wrong = {v.x2 != drill::Mark::Right, v.x != drill::Mark::Right, v.constant != drill::Mark::Right};
  // A wrong answer's pattern is one of its drill's, else the table's "other".
  j.mistake = "";
  // A right answer keeps the empty mistake, whatever the page sent with it.
  if (!v.right) {
    j.mistake = std::string(drill::mistake::kOther);
    if (field("mistake").is_string()) {
      const std::string said = field("mistake").get<std::string>();
      // Compared with this drill's patterns only; an unknown name, or one of another drill, leaves
      // "other" in place.
      for (const drill::Pattern& p : forms::mistakes_of(j.drill))
        if (p.id == said) j.mistake = said;
    }
  }
  return "";
}

}  // namespace

PracticeUpload read_practice_upload(std::string_view body, std::int64_t now_ms) {
  PracticeUpload out;
  // Clears the answers read so far: if the third of five is bad, the first two are not returned
  // either.
  auto refuse = [&](std::string why) {
    out.answers.clear();
    out.refused = std::move(why);
    return out;
  };
  // Measured before parsing, so an oversized body costs no parse.
  if (body.size() > kMaxPracticeBody) return refuse("upload too large");
  // With exceptions turned off, a syntax error gives a discarded value, which the next line tests.
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return refuse("not a JSON object");
  auto code = doc.find("code");
  if (code == doc.end() || !code->is_string()) return refuse("no join code");
  // Only its type is checked here; whether it belongs to a pupil is decided by the caller.
  out.code = code->get<std::string>();
  auto answers = doc.find("answers");
  if (answers == doc.end() || !answers->is_array()) return refuse("no answers");
  // The count is bounded before the loop; an empty list passes and gives an upload without
  // answers.
  if (answers->size() > kMaxPracticeAnswers) return refuse("too many answers at once");
  for (const json& a : *answers) {
    PracticeAnswer p;
    std::string why = read_answer(a, now_ms, p);
    if (!why.empty()) return refuse(why);
    out.answers.push_back(std::move(p));
  }
  return out;
}

}  // namespace web
