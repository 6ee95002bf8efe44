#include "backends/terminal_codes.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#undef bell

#include <algorithm>
#include <cstring>
#include <string>

namespace rt {
namespace {

// A terminfo string as tputs spells it out: its padding ("$<5>") becomes
// delay characters, never text on the screen.
std::string* g_sink = nullptr;
int to_sink(int ch) {
  g_sink->push_back(static_cast<char>(ch));
  return ch;
}
std::string spelled(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  g_sink = &out;
  tputs(s, 1, to_sink);
  g_sink = nullptr;
  return out;
}

// The raw string, with its parameters and padding marks.
std::string raw_cap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string cap(const char* name) { return spelled(raw_cap(name).c_str()); }

std::string with(const std::string& format, int a) { return spelled(tiparm(format.c_str(), a)); }

std::string with(const std::string& format, int a, int b) { return spelled(tiparm(format.c_str(), a, b)); }

// A non-negative number in decimal (printf's formatting costs more than
// the rest of a key's update).
void append_decimal(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && len < 12);
  while (len > 0) out += digits[--len];
}

// "\e[" + n + final: the ANSI form of a one-number control.
std::string csi(int n, char final) {
  std::string out = "\x1b[";
  append_decimal(out, n);
  out += final;
  return out;
}

// Colour `i` (0 to 15) where the terminal's setaf or setab is one of the
// two ANSI forms that nearly every terminal has (eight colours, or the
// 256-colour one with the bright eight as 90-97 and 100-107): written here
// instead of run through terminfo's interpreter, 32 times at every start.
// Empty for any other form. `normal` is '3' (text) or '4' (ground), `bright`
// "9" or "10".
std::string ansi_colour(const std::string& format, char normal, const char* bright, int i) {
  const std::string eight = std::string("\x1b[") + normal + "%p1%dm";
  const std::string sixteen = std::string("\x1b[%?%p1%{8}%<%t") + normal + "%p1%d%e%p1%{16}%<%t" + bright +
                              "%p1%{8}%-%d%e" + normal + "8;5;%p1%d%;m";
  std::string out = "\x1b[";
  if (format == eight && i < 8) {
    out += normal;
  } else if (format == sixteen) {
    out += i < 8 ? std::string(1, normal) : bright;
    i %= 8;
  } else {
    return {};
  }
  append_decimal(out, i);
  out += 'm';
  return out;
}

}  // namespace

std::string terminfo_string(const char* name, int a, int b) {
  std::string format = raw_cap(name);
  return format.empty() ? std::string() : with(format, a, b);
}

TerminalCodes terminal_codes() {
  TerminalCodes c;
  c.clear = cap("clear");
  c.reset = cap("sgr0");
  c.bold = cap("bold");
  c.underline = cap("smul");
  c.underline_off = cap("rmul");
  c.reverse = cap("rev");
  c.hide_cursor = cap("civis");
  c.show_cursor = cap("cnorm");
  c.margins_off = cap("rmam");
  c.margins_on = cap("smam");
  if (c.margins_off.empty() || c.margins_on.empty()) c.margins_off.clear(), c.margins_on.clear();

  std::string setaf = raw_cap("setaf"), setab = raw_cap("setab");
  int colours = tigetnum(const_cast<char*>("colors"));
  if (!setaf.empty() && !setab.empty() && colours >= 8) {
    c.colours = colours;
    for (int i = 0; i < std::min(colours, 16); ++i) {
      c.fg[i] = ansi_colour(setaf, '3', "9", i);
      c.bg[i] = ansi_colour(setab, '4', "10", i);
      if (c.fg[i].empty()) c.fg[i] = with(setaf, i);
      if (c.bg[i].empty()) c.bg[i] = with(setab, i);
    }
  }

  std::string cup = raw_cap("cup");
  if (cup == "\x1b[%i%p1%d;%p2%dH") {
    c.move = [](int row, int col) {
      std::string out = "\x1b[";
      append_decimal(out, row + 1);
      out += ';';
      append_decimal(out, col + 1);
      out += 'H';
      return out;
    };
  } else {
    c.move = [cup](int row, int col) { return with(cup, row, col); };
  }
  std::string cuf = raw_cap("cuf");
  if (cuf == "\x1b[%p1%dC")
    c.forward = [](int n) { return csi(n, 'C'); };
  else if (!cuf.empty())
    c.forward = [cuf](int n) { return with(cuf, n); };
  std::string cub = raw_cap("cub");
  if (cub == "\x1b[%p1%dD")
    c.backward = [](int n) { return csi(n, 'D'); };
  else if (!cub.empty())
    c.backward = [cub](int n) { return with(cub, n); };
  c.down_one = cap("cud1");
  c.back_one = cap("cub1");
  c.line_start = cap("cr");
  c.wrap_waits = tigetflag(const_cast<char*>("am")) > 0 && tigetflag(const_cast<char*>("xenl")) > 0;
  // Erasing is only the same as writing blanks where it uses the current background.
  std::string ech = raw_cap("ech");
  if (tigetflag(const_cast<char*>("bce")) > 0) {
    if (ech == "\x1b[%p1%dX")
      c.erase = [](int n) { return csi(n, 'X'); };
    else if (!ech.empty())
      c.erase = [ech](int n) { return with(ech, n); };
  }
  // The ANSI form repeats the character just written, as the writer wants;
  // the writer asks it only after a one-byte character, the one kind that
  // terminfo's rep (its character passed as one byte) describes.
  if (raw_cap("rep") == "%p1%c\x1b[%p2%{1}%-%db") c.repeat = [](int n) { return csi(n, 'b'); };
  return c;
}

}  // namespace rt
