/*
 * Checks InputDecoder by feeding it byte strings and comparing the events that next() hands out
 * with a list of expected ones. Both sides are turned into text first, so a failure shows readable
 * events. Tables of cases go through run_table(), which cuts the same bytes in different places
 * and ends with a flush. The other tests drive one decoder by hand, because they depend on the
 * order of feed(), flush(), quiet() and the reads between them. They cover held bytes, pastes
 * without an end, size limits and random input.
 */
#include "runtime/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace rt {
namespace {

// With no default in the switch, a compiler that warns about unhandled enumerators points at this
// spot when a key is added. Until a case is written, such a key prints as "?".
const char* key_name(Key k) {
  switch (k) {
    case Key::None:
      return "None";
    case Key::Char:
      return "Char";
    case Key::Paste:
      return "Paste";
    case Key::Tab:
      return "Tab";
    case Key::BackTab:
      return "BackTab";
    case Key::Enter:
      return "Enter";
    case Key::Backspace:
      return "Backspace";
    case Key::Delete:
      return "Delete";
    case Key::Left:
      return "Left";
    case Key::Right:
      return "Right";
    case Key::Up:
      return "Up";
    case Key::Down:
      return "Down";
    case Key::Home:
      return "Home";
    case Key::End:
      return "End";
    case Key::Escape:
      return "Escape";
    case Key::Alt:
      return "Alt";
    case Key::Mouse:
      return "Mouse";
    case Key::Interrupt:
      return "Interrupt";
    case Key::Resize:
      return "Resize";
    case Key::Redraw:
      return "Redraw";
    case Key::Suspend:
      return "Suspend";
    case Key::EndOfInput:
      return "EndOfInput";
  }
  return "?";
}

// Every field that differs from its default shows, so a stray value fails too.
std::string describe(const InputEvent& e) {
  std::string s = key_name(e.key);
  char num[64];
  // A zero character prints nothing, so a Char event without its character reads just "Char" and
  // differs from any expected one.
  if (e.ch != 0) {
    std::snprintf(num, sizeof num, " U+%04X", static_cast<unsigned>(e.ch));
    s += num;
  }
  // A paste shows its text even when empty, so an empty paste reads Paste "" in the output.
  // Another key shows text only if some was wrongly left in it.
  if (e.key == Key::Paste || !e.text.empty()) s += " \"" + e.text + "\"";
  // A mouse event prints these fields even when they are all zero, since the top left cell is a
  // real position. Row 4, column 9, left press reads "Mouse r4 c9 b0 press".
  if (e.key == Key::Mouse || e.row != 0 || e.col != 0 || e.button != 0 || e.press) {
    std::snprintf(num, sizeof num, " r%d c%d b%d %s", e.row, e.col, e.button, e.press ? "press" : "release");
    s += num;
  }
  return s;
}

// Comparing strings needs no equality operator on InputEvent and lets gtest print the differing
// entries.
std::vector<std::string> describe_all(const std::vector<InputEvent>& events) {
  std::vector<std::string> out;
  for (const InputEvent& e : events) out.push_back(describe(e));
  return out;
}

// One event object serves all the calls, so a field that next() failed to set would carry over
// from the event before and show up in describe().
std::vector<InputEvent> drain(InputDecoder& d) {
  std::vector<InputEvent> out;
  InputEvent e;
  while (d.next(e)) out.push_back(e);
  return out;
}

// Feeds the chunks in turn, then flushes when asked.
std::vector<InputEvent> decode(const std::vector<std::string>& chunks, bool flush) {
  InputDecoder d;
  std::vector<InputEvent> out;
  for (const std::string& c : chunks) {
    d.feed(c);
    // Reading after each chunk checks that events survive being taken between reads. The events
    // can be moved out because the vector from drain() is a temporary that lives until the loop
    // ends.
    for (InputEvent& e : drain(d)) out.push_back(std::move(e));
  }
  if (flush) {
    d.flush();
    for (InputEvent& e : drain(d)) out.push_back(std::move(e));
    // This holds only outside a paste, as a flush inside one keeps a partial end marker. Rows
    // passed through here must therefore close the pastes they open.
    EXPECT_FALSE(d.pending()) << "nothing may be held after a flush outside a paste";
  }
  return out;
}

InputEvent k(Key key) { return InputEvent::of(key); }
InputEvent ch(char32_t c) { return InputEvent::character(c); }
InputEvent alt(char32_t c) { return InputEvent::alt(c); }
InputEvent paste(std::string s) { return InputEvent::paste(std::move(s)); }
// Takes the row first and counts from zero, while terminal reports give the column first and count
// from one. A report of column 10, row 5 is written mouse(4, 9, ...).
InputEvent mouse(int row, int col, int button, bool press) {
  InputEvent e = InputEvent::click(row, col);
  e.button = button;
  e.press = press;
  return e;
}

// Excludes the control characters below 0x20, DEL, the C1 range 0x80 to 0x9f, the surrogates and
// values past the end of Unicode. U+00A0, just above the C1 range, counts as printable.
bool printable(char32_t c) {
  return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c <= 0x9f) && !(c >= 0xd800 && c <= 0xdfff) &&
         c <= 0x10ffff;
}

// Checks a paste holds only valid UTF-8 of printable characters.
bool clean_text(const std::string& s) {
  // The loop header has no increment, since i moves on by the length of the character just
  // checked.
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = s[i];
    // The lead byte gives the length. A continuation byte, 0x80 to 0xbf, cannot start a character
    // and gives 0, which fails on the next line together with a character that runs past the end.
    std::size_t n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The shift leaves the payload bits of the lead byte: mask 0x1f for two bytes, 0x0f for three,
    // 0x07 for four. For e3 81 82 the value goes 0x3, then 0xc1, then 0x3042.
    char32_t c = n == 1 ? b : b & (0x7f >> n);
    for (std::size_t j = 1; j < n; ++j) {
      const unsigned char cont = s[i + j];
      if ((cont & 0xc0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3f);
    }
    // Indexed by length, the smallest value that needs that many bytes. A lower value is an
    // overlong form: c0 af decodes to 0x2f, below 0x80, and is refused.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || !printable(c)) return false;
    i += n;
  }
  return true;
}

// One row: the bytes to feed and the events expected once the input has been flushed. The bytes
// are a std::string so that a row can hold a NUL, given an explicit length.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> want;
};

// Each table runs whole, then split in two at every byte, then byte by byte:
// where the terminal's reads happen to end must never matter.
void run_table(const std::vector<Case>& table) {
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> want = describe_all(c.want);
    EXPECT_EQ(describe_all(decode({c.bytes}, true)), want) << "whole";
    // Both halves are non-empty, so an input of one byte skips this loop. There is no flush
    // between the halves: a cut right after ESC must wait for the rest and not report Escape.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(describe_all(decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}, true)), want)
          << "split at " << cut;
    }
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(describe_all(decode(bytes, true)), want) << "byte by byte";
  }
}

// A hex escape in a literal takes in every hex digit after it, so ESC followed by "a" in one
// literal would be read as a single, different escape. Keeping ESC apart avoids this, and the
// literals split before "a" or "b" below do so for the same reason.
const std::string E = "\x1b";

// The line break rows need the decoder to remember a CR across feed() calls: CR LF is one Enter
// even when split between reads, but with "x" in between the LF counts again. In ESC ESC x the
// first ESC is a key by itself and the second makes Alt-x.
TEST(InputDecoderTest, Keys) {
  run_table({
      {"ascii", "a Z~0", {ch('a'), ch(' '), ch('Z'), ch('~'), ch('0')}},
      {"tab", "\t", {k(Key::Tab)}},
      {"cr", "\r", {k(Key::Enter)}},
      {"lf", "\n", {k(Key::Enter)}},
      {"cr lf is one enter", "\r\n", {k(Key::Enter)}},
      {"lf cr is two", "\n\r", {k(Key::Enter), k(Key::Enter)}},
      {"cr cr is two", "\r\r", {k(Key::Enter), k(Key::Enter)}},
      {"cr x lf", "\rx\n", {k(Key::Enter), ch('x'), k(Key::Enter)}},
      {"backspaces", "\b\x7f", {k(Key::Backspace), k(Key::Backspace)}},
      {"ctrl c", "\x03", {k(Key::Interrupt)}},
      {"ctrl l", "\x0c", {k(Key::Redraw)}},
      {"ctrl z", "\x1a", {k(Key::Suspend)}},
      {"other controls dropped", std::string("\x01\x02\x04\x1c\x00q", 6), {ch('q')}},
      {"csi arrows",
       E + "[A" + E + "[B" + E + "[C" + E + "[D",
       {k(Key::Up), k(Key::Down), k(Key::Right), k(Key::Left)}},
      {"ss3 arrows",
       E + "OA" + E + "OB" + E + "OC" + E + "OD",
       {k(Key::Up), k(Key::Down), k(Key::Right), k(Key::Left)}},
      {"modified arrows", E + "[1;5C" + E + "[1;2A" + E + "[1;3D", {k(Key::Right), k(Key::Up), k(Key::Left)}},
      {"backtab", E + "[Z", {k(Key::BackTab)}},
      {"home forms",
       E + "[H" + E + "[1~" + E + "[7~" + E + "OH",
       {k(Key::Home), k(Key::Home), k(Key::Home), k(Key::Home)}},
      {"end forms",
       E + "[F" + E + "[4~" + E + "[8~" + E + "OF",
       {k(Key::End), k(Key::End), k(Key::End), k(Key::End)}},
      {"delete", E + "[3~" + E + "[3;5~", {k(Key::Delete), k(Key::Delete)}},
      {"keypad in application mode",
       E + "Op" + E + "Oy" + E + "Ok" + E + "Om" + E + "OM",
       {ch('0'), ch('9'), ch('+'), ch('-'), k(Key::Enter)}},
      {"alt letter keeps case", E + "a" + E + "A", {alt('a'), alt('A')}},
      {"alt punctuation", E + "1" + E + " ", {alt('1'), alt(' ')}},
      {"alt kana", E + "\xe3\x81\x82", {alt(U'\u3042')}},
      {"esc esc", E + E + "x", {k(Key::Escape), alt('x')}},
      {"esc esc arrow", E + E + "[A", {k(Key::Escape), k(Key::Up)}},
      {"lone esc at the end", "x" + E, {ch('x'), k(Key::Escape)}},
      {"esc esc at the end", E + E, {k(Key::Escape), k(Key::Escape)}},
      {"alt with a control key is the key", E + "\x7f" + E + "\r", {k(Key::Backspace), k(Key::Enter)}},
  });
}

// Covers the first code point of each multi-byte length that is printable, and the last code point
// of all. Full-width characters come out as they were sent, not turned into their ASCII forms.
TEST(InputDecoderTest, Utf8) {
  run_table({
      {"two bytes", "\xc3\xa9", {ch(U'\u00e9')}},
      {"kana burst from an ime",
       "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86",
       {ch(U'\u3042'), ch(U'\u3044'), ch(U'\u3046')}},
      {"full-width digits and x", "\xef\xbc\x93\xef\xbd\x98", {ch(U'\uff13'), ch(U'\uff58')}},
      {"four bytes", "\xf0\x9f\x98\x80", {ch(U'\U0001F600')}},
      {"largest code point", "\xf4\x8f\xbf\xbf", {ch(U'\U0010FFFF')}},
      {"smallest of each length", "\xc2\xa0\xe0\xa0\x80\xf0\x90\x80\x80", {ch(0xa0), ch(0x800), ch(0x10000)}},
      {"mixed with ascii",
       "a\xe3\x81\x82"
       "b",
       {ch('a'), ch(U'\u3042'), ch('b')}},
  });
}

// The "a" after a bad sequence is the real check: it must come out, which shows that the decoder
// dropped neither too little nor too much. Where a sequence is cut by ESC or by a new lead byte,
// that byte starts afresh, so the arrow or character after it still arrives.
TEST(InputDecoderTest, InvalidInputIsDropped) {
  run_table({
      {"stray continuation bytes",
       "\x80\xbf"
       "a",
       {ch('a')}},
      {"overlong two bytes",
       "\xc0\xaf\xc1\xbf"
       "a",
       {ch('a')}},
      {"overlong three bytes",
       "\xe0\x80\xaf"
       "a",
       {ch('a')}},
      {"overlong four bytes",
       "\xf0\x8f\xbf\xbf"
       "a",
       {ch('a')}},
      {"surrogate",
       "\xed\xa0\x80\xed\xbf\xbf"
       "a",
       {ch('a')}},
      {"past u+10ffff",
       "\xf4\x90\x80\x80\xf5\x80\x80\x80\xff"
       "a",
       {ch('a')}},
      {"c1 controls",
       "\xc2\x80\xc2\x9b"
       "a",
       {ch('a')}},
      {"truncated by ascii",
       "\xe3\x81"
       "a",
       {ch('a')}},
      {"truncated by a character", "\xe3\xe3\x81\x82", {ch(U'\u3042')}},
      {"truncated by esc", "\xe3\x81" + E + "[A", {k(Key::Up)}},
      {"alt with invalid byte",
       E + "\xff"
           "a",
       {ch('a')}},
      {"partial character at the end", "a\xf0\x9f\x98", {ch('a')}},
      {"focus reports", E + "[I" + E + "[O" + "a", {ch('a')}},
      {"unknown tilde keys", E + "[2~" + E + "[5~" + E + "[6~" + E + "[15~" + "a", {ch('a')}},
      {"device reports", E + "[?64;1;2;6;22c" + E + "[>1;10;0c" + E + "[12;40R" + "a", {ch('a')}},
      {"kitty key report", E + "[97;5u" + "a", {ch('a')}},
      {"private arrow is no arrow", E + "[?A" + "a", {ch('a')}},
      {"intermediate byte", E + "[1 q" + "a", {ch('a')}},
      {"unknown ss3", E + "OP" + E + "O5R" + "a", {ch('a')}},
      {"huge tilde number", E + "[99999999999999999999999~" + "a", {ch('a')}},
      {"linux console function key", E + "[[A" + E + "[[E" + "a", {ch('a')}},
      {"osc with bel",
       E + "]0;title\x07"
           "a",
       {ch('a')}},
      {"osc with st", E + "]11;rgb:0000/0000/0000" + E + "\\a", {ch('a')}},
      {"osc holding utf-8 and csi bytes",
       E + "]2;\xe3\x81\x82[A~\x07"
           "a",
       {ch('a')}},
      {"dcs", E + "P1$r0m" + E + "\\a", {ch('a')}},
      {"apc", E + "_Gi=1;OK" + E + "\\a", {ch('a')}},
      {"osc cut by a new sequence", E + "]0;ti" + E + "[B", {k(Key::Down)}},
      {"csi cut by esc", E + "[1;5" + E + "[A", {k(Key::Up)}},
      {"ss3 cut by esc", E + "O" + E + "OB", {k(Key::Down)}},
      {"partial csi at the end", "a" + E + "[1;", {ch('a')}},
      {"partial ss3 at the end", "a" + E + "O", {ch('a')}},
      {"partial osc at the end", "a" + E + "]0;x", {ch('a')}},
      {"osc ended by flush after esc", "a" + E + "]0;x" + E, {ch('a')}},
  });
}

// In the button code the low two bits pick the button, 4, 8 and 16 are modifiers, 32 marks motion
// and 64 the wheel. So 18 is 16 + 2 and gives button 2, 80 is 64 + 16 and gives 64, and 35 is
// motion and gives nothing.
TEST(InputDecoderTest, Mouse) {
  // Builds the older report, where each value is one byte with 32 added: button 0, column 10, row
  // 5 becomes 0x20, 0x2a, 0x25. The largest cell is 223, as 223 + 32 = 255. Its release code 3
  // does not name the button, so the release is expected with button 0.
  const auto x10 = [](int b, int x, int y) {
    return E + "[M" + static_cast<char>(b + 32) + static_cast<char>(x + 32) + static_cast<char>(y + 32);
  };
  run_table({
      {"sgr left press", E + "[<0;10;5M", {mouse(4, 9, 0, true)}},
      {"sgr left release", E + "[<0;10;5m", {mouse(4, 9, 0, false)}},
      {"sgr middle and right",
       E + "[<1;1;1M" + E + "[<2;80;24M",
       {mouse(0, 0, 1, true), mouse(23, 79, 2, true)}},
      {"sgr modifiers ignored",
       E + "[<4;3;3M" + E + "[<18;3;3M",
       {mouse(2, 2, 0, true), mouse(2, 2, 2, true)}},
      {"sgr wheel",
       E + "[<64;7;8M" + E + "[<65;7;8M" + E + "[<80;7;8M",
       {mouse(7, 6, 64, true), mouse(7, 6, 65, true), mouse(7, 6, 64, true)}},
      {"sgr large cell", E + "[<0;1000;300M", {mouse(299, 999, 0, true)}},
      {"sgr motion dropped", E + "[<32;5;5M" + E + "[<35;5;5M" + E + "[<66;5;5M", {mouse(4, 4, 66, true)}},
      {"sgr zero cell dropped", E + "[<0;0;5M" + E + "[<0;5;0M" + "a", {ch('a')}},
      {"sgr wrong field count", E + "[<0;5M" + E + "[<0;5;5;5M" + E + "[<0;5;5;M" + "a", {ch('a')}},
      {"sgr empty field", E + "[<0;;5M" + E + "[<;5;5M" + "a", {ch('a')}},
      {"sgr button code 3 is no button", E + "[<3;5;5M" + "a", {ch('a')}},
      {"sgr huge numbers",
       E + "[<0;99999999999999999999;5M" + E + "[<0;5;2147483648M" + E + "[<256;5;5M" + "a",
       {ch('a')}},
      {"sgr stray bytes", E + "[<0;5:1;5M" + E + "[<0;5;5;<M" + "a", {ch('a')}},
      {"x10 press", x10(0, 10, 5), {mouse(4, 9, 0, true)}},
      {"x10 right press", x10(2, 1, 1), {mouse(0, 0, 2, true)}},
      {"x10 release", x10(3, 10, 5), {mouse(4, 9, 0, false)}},
      {"x10 wheel", x10(64, 2, 2) + x10(65, 2, 2), {mouse(1, 1, 64, true), mouse(1, 1, 65, true)}},
      {"x10 far cell", x10(0, 223, 223), {mouse(222, 222, 0, true)}},
      {"x10 motion dropped", x10(32, 5, 5) + x10(35, 5, 5) + "a", {ch('a')}},
      {"x10 zero cell dropped", x10(0, 0, 5) + "a", {ch('a')}},
      {"x10 cut by esc", E + "[M " + E + "[A", {k(Key::Up)}},
      {"x10 after keys", "a" + x10(0, 1, 2) + "b", {ch('a'), mouse(1, 0, 0, true), ch('b')}},
  });
}

// Whatever lies between the two markers comes out as one Paste event, and keys or sequences inside
// add neither text nor events of their own. ESC x in a paste loses the x too, being Alt-x. A CR
// inside must not affect the one after the end marker, which is an Enter.
TEST(InputDecoderTest, Paste) {
  const std::string start = E + "[200~", end = E + "[201~";
  run_table({
      {"plain text", start + "x^2+5x+6" + end, {paste("x^2+5x+6")}},
      {"utf-8 kept",
       start + "\xef\xbc\x88x+2\xef\xbc\x89\xe3\x81\x82" + end,
       {paste("\xef\xbc\x88x+2\xef\xbc\x89\xe3\x81\x82")}},
      {"line breaks and tabs removed", start + "a\r\nb\tc\nd\r" + end, {paste("abcd")}},
      {"controls removed",
       start +
           "a\x03"
           "b\x7f"
           "c\b\x01" +
           end,
       {paste("abc")}},
      {"escape sequences removed",
       start + "a" + E + "[31mb" + E + "[A" + E + "OBc" + E + "xd" + E + E + "[Be" + E + "Op" + E + "OM" +
           end,
       {paste("abcde")}},
      {"mouse reports removed", start + "a" + E + "[<0;1;1M" + E + "[M !!b" + end, {paste("ab")}},
      {"strings removed",
       start + "a" + E +
           "]0;t\x07"
           "b" +
           E + "]0;t" + E + "\\c" + end,
       {paste("abc")}},
      {"invalid utf-8 removed",
       start +
           "a\xff\xc0\xaf\xed\xa0\x80\xc2\x85"
           "b" +
           end,
       {paste("ab")}},
      {"empty", start + end, {paste("")}},
      {"nested start ignored", start + "a" + start + "b" + end, {paste("ab")}},
      {"keys around", "q" + start + "\r" + end + "\r", {ch('q'), paste(""), k(Key::Enter)}},
      {"stray end ignored", end + "a", {ch('a')}},
      {"unfinished sequence before end", start + "a" + E + "[1;" + end + "b", {paste("a"), ch('b')}},
      {"two pastes", start + "1" + end + start + "2" + end, {paste("1"), paste("2")}},
  });
}

TEST(InputDecoderTest, PasteIsCappedAndStillEnds) {
  const auto times = [](const std::string& unit, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
  };
  // The bodies are 70000, 90000, 80000 and 65638 bytes long, all over the 65536 limit. In the last
  // one, 65535 bytes are used when a character of three bytes arrives: it does not fit, and the
  // "b"s after it must not take the one free byte.
  const std::vector<std::string> bodies = {
      times("a", 70000),
      times("\xe3\x81\x82", 30000),
      times("\xf0\x9f\x98\x80", 20000),
      // A character that no longer fits ends the text; nothing after it
      // may slip into the room left.
      times("a", 64 * 1024 - 1) + "\xe3\x81\x82" + times("b", 100),
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 4));
    InputDecoder d;
    d.feed(E + "[200~");
    // Large and odd-sized chunks, so characters and the end marker are split.
    for (std::size_t i = 0; i < body.size(); i += 4093) d.feed(body.substr(i, 4093));
    // The end marker is cut between two reads and must still be found after the limit has been
    // passed. The "z" behind it proves that keys are read again.
    d.feed(E + "[20");
    d.feed("1~z");
    const std::vector<InputEvent> got = drain(d);
    // One paste and one key: the text beyond the limit may come out neither as keys nor as a
    // second paste.
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[0].key, Key::Paste);
    const std::string& text = got[0].text;
    EXPECT_LE(text.size(), 64u * 1024);
    // The text may fall short by up to three bytes, because a character of four bytes is left out
    // when only three are free.
    EXPECT_GT(text.size(), 64u * 1024 - 4);
    EXPECT_TRUE(clean_text(text)) << "a character was cut";
    // The text must be an unbroken start of the body, so a later character that slipped in after a
    // skipped one fails here.
    EXPECT_EQ(text, body.substr(0, text.size()));
    EXPECT_EQ(describe(got[1]), describe(ch('z')));
  }
}

// A paste whose end marker never comes: the caller's paste pause ends it
// (quiet()), and keys are keys again. Each row is fed whole and byte by byte.
TEST(InputDecoderTest, PasteWithoutEndIsOverAfterThePause) {
  const std::string start = E + "[200~", end = E + "[201~";
  struct Row {
    const char* name;
    std::string held;  // fed before the pause
    // What quiet() must deliver, always the paste alone. The bytes of an unfinished sequence or
    // character are not part of its text.
    std::vector<InputEvent> on_pause;
    std::string after;  // fed after it
    std::vector<InputEvent> then;
  };
  const std::vector<Row> rows = {
      {"text and no end", start + "x^2+5x+6", {paste("x^2+5x+6")}, E + "x", {alt('x')}},
      {"keys inside stay out of it",
       start + "a\x03" + E + "xb\r",
       {paste("ab")},
       "\x03",
       {k(Key::Interrupt)}},
      {"piece of an end marker", start + "ab" + E + "[20", {paste("ab")}, "1~q", {ch('1'), ch('~'), ch('q')}},
      {"piece of a character",
       start + "a\xe3\x81",
       {paste("a")},
       "\x82"
       "b",
       {ch('b')}},
      {"lone esc", start + "a" + E, {paste("a")}, "q", {ch('q')}},
      {"nothing pasted yet", start, {paste("")}, "\t", {k(Key::Tab)}},
      {"a new paste after the pause",
       start + "1",
       {paste("1")},
       start + "2" + end + "z",
       {paste("2"), ch('z')}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
      InputDecoder d;
      std::vector<InputEvent> before;
      if (bytewise) {
        for (char b : r.held) {
          d.feed(std::string(1, b));
          for (InputEvent& e : drain(d)) before.push_back(std::move(e));
        }
      } else {
        d.feed(r.held);
        before = drain(d);
      }
      // Nothing of an open paste comes out before the pause, as these rows stay far below the size
      // limit. The streamed part runs only on failure, so front() is never called on an empty
      // list.
      EXPECT_TRUE(before.empty()) << describe_all(before).front();
      EXPECT_TRUE(d.in_paste());
      // Besides ending the paste, this drops a held partial sequence. After "ab" and a piece of an
      // end marker, a late "1~q" is therefore three plain keys.
      d.quiet();
      EXPECT_FALSE(d.in_paste());
      EXPECT_FALSE(d.pending());
      EXPECT_EQ(describe_all(drain(d)), describe_all(r.on_pause));
      // The same decoder goes on, so paste state left behind by quiet() would swallow or change
      // these keys.
      d.feed(r.after);
      EXPECT_EQ(describe_all(drain(d)), describe_all(r.then));
    }
  }
}

// An endless paste stops at the size limit: its text comes out there and
// then, the rest of it is dropped (never keys) until the pause.
TEST(InputDecoderTest, OverlongPasteStopsAtTheLimit) {
  InputDecoder d;
  d.feed(E + "[200~");
  std::vector<InputEvent> got;
  const std::string chunk(4093, 'a');
  for (int i = 0; i < 100; ++i) {  // 400 KB, with "x" and Enter among it
    // Each round adds 4094 bytes of text, as the CR is removed. Sixteen rounds make 65504, so the
    // limit is reached in the seventeenth and the remaining rounds must give no events.
    d.feed(chunk + "x\r");
    for (InputEvent& e : drain(d)) got.push_back(std::move(e));
  }
  ASSERT_EQ(got.size(), 1u) << "exactly the paste, nothing of the rest";
  ASSERT_EQ(got[0].key, Key::Paste);
  EXPECT_LE(got[0].text.size(), 64u * 1024);
  EXPECT_GT(got[0].text.size(), 64u * 1024 - 4);
  EXPECT_EQ(got[0].text.substr(0, 4094), chunk + "x");
  // Delivering the text at the limit does not close the paste. It stays open until the end marker
  // or quiet(), which keeps the remaining bytes from being read as keys.
  EXPECT_TRUE(d.in_paste());
  d.quiet();
  EXPECT_TRUE(drain(d).empty()) << "the paste was delivered once, at the limit";
  d.feed(E + "x");
  EXPECT_EQ(describe_all(drain(d)), describe_all({alt('x')}));
}

// What the caller's escape delay sees: held bytes, and what a flush makes of them.
TEST(InputDecoderTest, PendingAndFlush) {
  // Each row leaves the decoder waiting, flushes it, then feeds the bytes that would have
  // completed the sequence. They must now be read as new input.
  struct Row {
    const char* name;
    std::string held;
    std::vector<InputEvent> on_flush;
    std::string after;  // fed after the flush
    std::vector<InputEvent> then;
  };
  const std::vector<Row> rows = {
      {"lone esc", E, {k(Key::Escape)}, "[A", {ch('['), ch('A')}},
      {"esc then more later", E, {k(Key::Escape)}, "a", {ch('a')}},
      {"partial csi dropped", E + "[1;5", {}, "C", {ch('C')}},
      {"partial ss3 dropped", E + "O", {}, "A", {ch('A')}},
      {"partial utf-8 dropped",
       "\xe3\x81",
       {},
       "\x82"
       "b",
       {ch('b')}},
      {"partial alt kana dropped", E + "\xe3", {}, "x", {ch('x')}},
      {"partial x10 dropped", E + "[M !", {}, "!q", {ch('!'), ch('q')}},
      {"osc dropped", E + "]0;tit", {}, "le\x07", {ch('l'), ch('e')}},
      {"long csi dropped", E + "[" + std::string(1000, '1'), {}, "x", {ch('x')}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    InputDecoder d;
    d.feed(r.held);
    EXPECT_TRUE(d.pending());
    // Held bytes give no event before the flush, as a lone ESC could still become an arrow or an
    // Alt key.
    EXPECT_TRUE(drain(d).empty());
    d.flush();
    // After a flush the caller has nothing to wait for, even when the held sequence was a long one
    // such as the CSI with 1000 digits.
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(describe_all(drain(d)), describe_all(r.on_flush));
    d.feed(r.after);
    EXPECT_EQ(describe_all(drain(d)), describe_all(r.then));
    EXPECT_FALSE(d.pending());
  }
}

// A complete key must come out at once, without the escape delay. This includes CR: a LF may
// follow, but Enter is not held back for it.
TEST(InputDecoderTest, CompleteInputIsNotPending) {
  for (const std::string& s :
       std::vector<std::string>{"a", "\r", E + "[A", E + "a", "\xe3\x81\x82", E + "[<0;1;1M"}) {
    InputDecoder d;
    d.feed(s);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(drain(d).size(), 1u);
  }
}

TEST(InputDecoderTest, FlushInsidePasteKeepsPartialEndMarker) {
  // The end marker has six bytes, so cuts from 1 to 5 leave each possible partial marker held when
  // the flush comes.
  for (std::size_t cut = 1; cut < 6; ++cut) {
    SCOPED_TRACE(cut);
    const std::string end = E + "[201~";
    InputDecoder d;
    d.feed(E + "[200~ab");
    d.feed(end.substr(0, cut));
    d.flush();  // the escape delay ran out in the middle of the marker
    EXPECT_TRUE(drain(d).empty());
    d.feed(end.substr(cut) + "\r");
    EXPECT_EQ(describe_all(drain(d)), describe_all({paste("ab"), k(Key::Enter)}));
  }
  // Other held bytes inside a paste are still dropped by a flush.
  InputDecoder d;
  // The flush drops the first two bytes of the character, so the third arrives as a stray
  // continuation byte and is dropped too. The paste itself stays open and still takes the "b".
  d.feed(E + "[200~a\xe3\x81");
  d.flush();
  d.feed(
      "\x82"
      "b" +
      E + "[201~");
  EXPECT_EQ(describe_all(drain(d)), describe_all({paste("ab")}));
}

// Each sequence is stretched by 997000 filler bytes, far more than the decoder should hold. It
// must go on swallowing them without turning any into keys, and still recognize the tail that ends
// the sequence.
TEST(InputDecoderTest, EndlessSequencesDoNotLeak) {
  struct Row {
    const char* name;
    std::string head;
    char filler;
    std::string tail;
  };
  const std::vector<Row> rows = {
      {"csi parameters", E + "[", '1', "A"}, {"csi parameters with separators", E + "[", ';', "~"},
      {"ss3 parameters", E + "O", '5', "A"}, {"osc", E + "]0;", 'x', "\x07"},
      {"dcs", E + "P", 'q', E + "\\"},       {"paste", E + "[200~", 'p', E + "[201~"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    InputDecoder d;
    d.feed(r.head);
    std::size_t events = 0;
    const std::string chunk(997, r.filler);
    for (int i = 0; i < 1000; ++i) {
      d.feed(chunk);
      // A paste is delivered as text when it reaches its limit.
      for (const InputEvent& e : drain(d)) events += e.key != Key::Paste;
    }
    EXPECT_EQ(events, 0u) << "nothing of the sequence may come out as keys";
    d.feed(r.tail + "z");
    const std::vector<InputEvent> got = drain(d);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(describe(got.back()), describe(ch('z')));
    // At most the event of the finished sequence and the "z". Some rows give only the "z", such as
    // the OSC string or the paste, whose text was delivered earlier.
    EXPECT_LE(got.size(), 2u);
  }
}

// A million characters are fed without a single read. The bounds are wide on purpose: they ask for
// some limit between 100 and 100000 events without fixing its value, and the "b" shows that a
// drained queue takes events again.
TEST(InputDecoderTest, QueueIsBoundedWhenNobodyReads) {
  InputDecoder d;
  for (int i = 0; i < 1000; ++i) d.feed(std::string(1000, 'a'));
  const std::vector<InputEvent> got = drain(d);
  EXPECT_GT(got.size(), 100u);
  EXPECT_LT(got.size(), 100000u);
  d.feed("b");
  EXPECT_EQ(describe_all(drain(d)), describe_all({ch('b')}));
}

// Random bytes rich in the pieces of escape sequences: whatever comes out
// must be well formed, and the decoder must come back to normal afterwards.
TEST(InputDecoderTest, RandomInputGivesOnlyWellFormedEvents) {
  // ESC and "[" are repeated to make them more likely, so that random picks often start a
  // sequence. The space after the last hex escape keeps the "a" from being read as part of it.
  const std::string alphabet =
      "\x1b\x1b\x1b[[[O]P<;;;0123456789MmA~~\\\x07\r\n\x03\x7f\x80\xbf\xc3\xe3\xf0\xf4\xff a";
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    // The seed is fixed and mt19937 gives the same numbers everywhere, so the seed shown in a
    // failure repeats the same run.
    std::mt19937 rng(seed);
    InputDecoder d;
    std::vector<InputEvent> got;
    for (int chunk = 0; chunk < 500; ++chunk) {
      std::string bytes(rng() % 40, '\0');
      // About one byte in four can have any value and the rest come from the alphabet, which mixes
      // near-valid sequences with plain noise.
      for (char& b : bytes) b = rng() % 4 == 0 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
      d.feed(bytes);
      // Flushing after about one chunk in eight cuts sequences off at arbitrary points, including
      // inside a paste.
      if (rng() % 8 == 0) d.flush();
      for (InputEvent& e : drain(d)) got.push_back(std::move(e));
    }
    for (const InputEvent& e : got) {
      // Only Char and Alt carry a character, and it must be printable. On any other key a non-zero
      // one is a leftover.
      if (e.key == Key::Char || e.key == Key::Alt) {
        EXPECT_TRUE(printable(e.ch)) << describe(e);
      } else {
        EXPECT_EQ(static_cast<unsigned>(e.ch), 0u) << describe(e);
      }
      if (e.key == Key::Paste) {
        EXPECT_TRUE(clean_text(e.text)) << e.text.size();
      }
      if (e.key == Key::Mouse) {
        // The bound is far above a real screen size; it catches negative cells and numbers that
        // overflowed.
        EXPECT_TRUE(e.row >= 0 && e.col >= 0 && e.row < 10000 && e.col < 10000) << describe(e);
      }
    }
    // Close whatever may be open, then a key must come through as itself.
    d.feed(E + "[201~");
    // The marker closes a paste if one is open and is ignored otherwise, and its ESC cuts off an
    // unfinished sequence. The flush clears what is still held, and the events up to here are
    // thrown away so that only "q" is compared.
    d.flush();
    drain(d);
    d.feed("q");
    EXPECT_EQ(describe_all(drain(d)), describe_all({ch('q')}));
  }
}

}  // namespace
}  // namespace rt
