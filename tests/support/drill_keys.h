// The keys a pupil types into a drill, as a terminal sends them.
#pragma once

#include <string>

namespace e2e {

// Alt+letter: ESC, then the letter.
std::string alt(char letter);

// Fills a drill's answer fields in Tab order: from the focus on 出題 past
// 展開 and 終了, then one Tab into each field named. Which fields there are,
// and in what order, is each drill's own.
class AnswerKeys {
 public:
  // Where the focus is before the first key.
  enum class From {
    kSyutudai,        // 出題
    kLastInTabOrder,  // the control just before 出題 in the Tab cycle
  };
  explicit AnswerKeys(From from = From::kSyutudai) : keys_(from == From::kSyutudai ? "\t\t" : "\t\t\t") {}

  // A sign button that shows ＋: Space turns it to － for a negative value.
  AnswerKeys& sign(int value);
  // A text box: the digits of |value|.
  AnswerKeys& number(int value);
  // A field left as it is.
  AnswerKeys& pass();

  const std::string& keys() const { return keys_; }
  // The keys, then 展開 (Alt+C).
  std::string then_expand() const;

 private:
  std::string keys_;
};

}  // namespace e2e
