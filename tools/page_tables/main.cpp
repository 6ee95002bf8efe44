// Writes the page of --serve with the program's tables in it, at build time:
// index.html with its {{key}} texts, app.js with the TEXTS object where it
// says /*{{texts}}*/ {}, and app.css with the text colours where it says
// /*{{palette}}*/. All from texts/texts.h and runtime/palette.h, so that the
// page and the program never disagree.
//
//   solnika_page_tables OUT_DIR index.html app.js app.css
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "runtime/palette.h"
#include "texts/texts.h"
#include "tools/markup_escape.h"

namespace {

// A JavaScript string literal that is also JSON; "<" escaped so that no
// text can ever close a script.
std::string js_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string texts_object() {
  std::string out = "{\n";
  for (const texts::PageText& t : texts::kPageTexts)
    out += "    " + std::string(t.key) + ": " + js_string(t.text) + ",\n";
  return out + "  }";
}

// The colours as custom properties --c0..--c15 and the classes that use
// them: another palette (a high-contrast one) needs only another block of
// --cN under its own selector or media query, the classes stay.
std::string palette_rules() {
  std::string vars = ":root {\n", fg, bg;
  for (int i = 0; i < static_cast<int>(rt::kTextColours.size()); ++i) {
    std::string n = std::to_string(i);
    vars += "  --c" + n + ": " + rt::hex_colour(i).data() + ";  /* " + rt::kTextColours[i].name + " */\n";
    fg += ".f" + n + " { --fg: var(--c" + n + "); }\n";
    bg += ".b" + n + " { background: var(--c" + n + "); }\n";
  }
  // The high-contrast palette, under the page's switch: the same colours,
  // each class showing the one the table gives it.
  std::string contrast;
  for (int i = 0; i < static_cast<int>(rt::kTextColours.size()); ++i) {
    std::string n = std::to_string(i);
    int text = rt::kContrastText[static_cast<std::size_t>(i)],
        ground = rt::kContrastGround[static_cast<std::size_t>(i)];
    if (text != i) contrast += ".contrast .f" + n + " { --fg: var(--c" + std::to_string(text) + "); }\n";
    if (ground != i)
      contrast += ".contrast .b" + n + " { background: var(--c" + std::to_string(ground) + "); }\n";
  }
  return vars + "}\n" + fg + bg + contrast;
}

bool read(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool replace_marker(std::string& s, const std::string& marker, const std::string& with) {
  std::size_t at = s.find(marker);
  if (at == std::string::npos || s.find(marker, at + 1) != std::string::npos) return false;
  s.replace(at, marker.size(), with);
  return true;
}

// Fills every {{key}} of the page's texts; false on a key the table lacks.
bool fill_texts(std::string& s, std::string& unknown) {
  for (std::size_t at = s.find("{{"); at != std::string::npos; at = s.find("{{", at)) {
    std::size_t end = s.find("}}", at);
    if (end == std::string::npos) return false;
    std::string key = s.substr(at + 2, end - at - 2);
    const char* text = nullptr;
    for (const texts::PageText& t : texts::kPageTexts)
      if (key == t.key) text = t.text;
    if (!text) {
      unknown = key;
      return false;
    }
    std::string with = tools::markup_escaped(text);
    s.replace(at, end + 2 - at, with);
    at += with.size();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: solnika_page_tables OUT_DIR index.html app.js app.css\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::string html, js, css, unknown;
  if (!read(argv[2], html) || !read(argv[3], js) || !read(argv[4], css)) {
    std::cerr << "solnika_page_tables: cannot read the page's files\n";
    return 1;
  }
  if (!fill_texts(html, unknown)) {
    std::cerr << "solnika_page_tables: index.html asks for a text the table lacks: '" << unknown << "'\n";
    return 1;
  }
  if (!replace_marker(js, "/*{{texts}}*/ {}", texts_object())) {
    std::cerr << "solnika_page_tables: app.js needs one /*{{texts}}*/ {}\n";
    return 1;
  }
  if (!replace_marker(css, "/*{{palette}}*/", palette_rules())) {
    std::cerr << "solnika_page_tables: app.css needs one /*{{palette}}*/\n";
    return 1;
  }
  if (!write(dir + "/index.html", html) || !write(dir + "/app.js", js) || !write(dir + "/app.css", css)) {
    std::cerr << "solnika_page_tables: cannot write into " << dir << "\n";
    return 1;
  }
  return 0;
}
