/*
 * Turns a screen into plain text, one line per row, and holds it against a kept file. describe()
 * builds the text, matches() compares all of it or rewrites the file, and text_matches() first
 * cuts the kept file down to what a terminal without colours can give. Both end in compared(),
 * which lists the rows that differ.
 */
#include "tests/support/golden_screen.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace golden {

namespace {

// The low four bits alone are printed, so 10 gives 'a' and the index stays inside the sixteen
// digits.
char hex(int v) { return "0123456789abcdef"[v & 15]; }

std::string path_of(const std::string& name) {
  return std::string(SOLNIKA_SOURCE_DIR) + "/tests/golden/" + name + ".screen";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Declared ahead because matches() and text_matches() call it before its body, further down.
testing::AssertionResult compared(const std::string& name, const std::string& kept,
                                  const std::string& described);

}  // namespace

std::string describe(const rt::ScreenBuffer& screen, rt::CursorPos cursor) {
  std::string out = "text\n";
  for (int r = 0; r < rt::kRows; ++r) out += screen.row_text(r) + "\n";
  struct Plane {
    const char* title;
    int (*of)(const rt::Cell&);
  };
  const Plane planes[] = {
      {"foreground", [](const rt::Cell& c) { return static_cast<int>(c.fg); }},
      {"background", [](const rt::Cell& c) { return static_cast<int>(c.bg); }},
      {"marks", [](const rt::Cell& c) { return static_cast<int>(c.attr); }},
  };
  for (const Plane& p : planes) {
    out += std::string(p.title) + "\n";
    for (int r = 0; r < rt::kRows; ++r) {
      for (int c = 0; c < rt::kCols; ++c) {
        int v = p.of(screen.at(r, c));
        // A 0 is '.' in the marks plane but stays '0' in the colour planes, where it is a colour
        // index like the others.
        out += std::string(p.title) == "marks" && v == 0 ? '.' : hex(v);
      }
      out += "\n";
    }
  }
  out += "cursor " + std::to_string(cursor.row) + " " + std::to_string(cursor.col) + "\n";
  return out;
}

testing::AssertionResult matches(const std::string& name, const std::string& described) {
  const std::string path = path_of(name);
  const char* update = std::getenv("SOLNIKA_UPDATE_GOLDEN");
  // The value must be exactly "1"; the call then succeeds without comparing anything.
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << described;
    return testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return testing::AssertionFailure() << "no golden file " << path << " (make golden writes it for review)\n"
                                       << described;
  std::stringstream kept;
  kept << in.rdbuf();
  return compared(name, kept.str(), described);
}

testing::AssertionResult text_matches(const std::string& name, const std::string& text, bool cursor_shown) {
  const std::string path = path_of(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return testing::AssertionFailure() << "no golden file " << path << "\n" << text;
  // The text section, and the cursor line, which says -1 where it is hidden.
  std::string kept = "text\n", cursor;
  std::string line;
  std::getline(in, line);
  // The row count is tested before getline, so the line after the last text row is left for the
  // loop below.
  for (int r = 0; r < rt::kRows && std::getline(in, line); ++r) kept += line + "\n";
  while (std::getline(in, line))
    if (line.rfind("cursor ", 0) == 0) cursor = line;
  // rfind at position 0 is a starts-with test: "cursor -1 -1" becomes hidden, "cursor 3 10" shown.
  kept += cursor.rfind("cursor -1", 0) == 0 ? "cursor hidden\n" : "cursor shown\n";
  // `text` must end in '\n', since the cursor line is joined straight on to it.
  return compared(name, kept, "text\n" + text + (cursor_shown ? "cursor shown\n" : "cursor hidden\n"));
}

namespace {

testing::AssertionResult compared(const std::string& name, const std::string& kept,
                                  const std::string& described) {
  const std::string path = path_of(name);
  if (kept == described) return testing::AssertionSuccess();
  std::vector<std::string> want = lines(kept), got = lines(described);
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << name << " differs from " << path << " (make golden rewrites it after an intended change)\n";
  std::string section;
  std::size_t section_line = 0;
  int shown = 0;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 8; ++i) {
    const std::string w = i < want.size() ? want[i] : "", g = i < got.size() ? got[i] : "";
    if (w.find(' ') == std::string::npos && w.size() < 16) {
      section = w;
      section_line = i;
    }
    if (w == g) continue;
    ++shown;
    failure << section << " row " << i - section_line - 1 << "\n  want: " << w << "\n  got:  " << g << "\n";
  }
  return failure;
}

}  // namespace

}  // namespace golden
