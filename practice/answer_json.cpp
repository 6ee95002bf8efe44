/*
 * Builds one judged answer as a JSON object on a single line, by joining strings in a fixed key
 * order. Numbers go in bare; text goes through quoted, which adds the surrounding quotation marks
 * itself.
 */
#include "practice/answer_json.h"

#include <cstdio>

namespace practice {

namespace {

// A JSON string; the answer is the screen's text, typed characters only,
// but a quote or a backslash must still not end it.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: where char is signed, the bytes of Japanese UTF-8 text would be
  // negative, pass the c < 0x20 test and be escaped one by one.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

// wrong_form is derived: every coefficient mark is right, yet the verdict as a whole is not, as
// when a perfect square is answered as two factors.
std::string answer_json(const web::Judged& j) {
  std::string out = "{\"unix_ms\":" + std::to_string(j.unix_ms) + ",\"drill\":" + quoted(j.drill) +
                    ",\"level\":" + std::to_string(j.level) + ",\"question\":" + std::to_string(j.question) +
                    ",\"pa\":" + std::to_string(j.pa) + ",\"pb\":" + std::to_string(j.pb) +
                    ",\"pc\":" + std::to_string(j.pc) + ",\"answer\":" + quoted(j.answer) +
                    ",\"expansion\":[" + std::to_string(j.expansion[0]) + "," +
                    std::to_string(j.expansion[1]) + "," + std::to_string(j.expansion[2]) + "]" +
                    ",\"right\":" + boolean(j.verdict.right) +
                    ",\"wrong_form\":" + boolean(j.verdict.every_mark_right() && !j.verdict.right) +
                    ",\"wrong\":[" + boolean(j.wrong[0]) + "," + boolean(j.wrong[1]) + "," +
                    boolean(j.wrong[2]) + "],\"mistake\":" + quoted(j.mistake) + "}";
  return out;
}

}  // namespace practice
