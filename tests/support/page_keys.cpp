/*
 * Translates one key event into the key name, physical code and number that a browser tab takes,
 * and reports false for keys it has no translation for.
 */
#include "tests/support/page_keys.h"

#include <cctype>
#include <string>

#include "runtime/text.h"

namespace pupil_page {

bool press(cdp::Tab& tab, const rt::InputEvent& e) {
  switch (e.key) {
    case rt::Key::Tab:
      tab.key("Tab", "Tab", 9);
      return true;
    case rt::Key::BackTab:
      tab.key("Tab", "Tab", 9, 8);
      return true;
    case rt::Key::Enter:
      tab.key("Enter", "Enter", 13);
      return true;
    case rt::Key::Alt: {
      // 'a' gives key "a", code "KeyA" and number 65.
      char up = static_cast<char>(std::toupper(static_cast<int>(e.ch)));
      tab.key(std::string(1, static_cast<char>(e.ch)), std::string("Key") + up, up, 1);
      return true;
    }
    case rt::Key::Char: {
      std::string ch = rt::utf8_encode(e.ch);
      // Everything but space and '-' is taken as a digit: '7' gives "Digit7" and 55, its own
      // character code.
      std::string code = e.ch == U' ' ? "Space" : e.ch == U'-' ? "Minus" : "Digit" + ch;
      tab.key(ch, code, e.ch == U'-' ? 189 : static_cast<int>(e.ch), 0, ch);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pupil_page
