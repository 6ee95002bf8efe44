// Writes the pages of --serve with the program's tables in them, at build
// time: each .html with its {{key}} texts, each script with the TEXTS object
// where it says /*{{texts}}*/ {} and the drills' names where it says
// /*{{drills}}*/ {} and their levels where it says /*{{levels}}*/ {}, the misconception patterns' names
// and explanations where it says /*{{mistakes}}*/ {}, and each style sheet with the text colours where it
// says /*{{palette}}*/. All from texts/texts.h, runtime/palette.h and the catalogue of the drills, so that
// the pages and the program never disagree.
//
//   solnika_page_tables OUT_DIR FILE...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "drill/glyphs.h"
#include "forms/catalogue.h"
#include "runtime/palette.h"
#include "runtime/text.h"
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

// The drills by their form's name, as the start menu's buttons name them
// (without their access key and the blanks around), for the teacher's page.
std::string drills_object() {
  drill::register_glyphs();
  std::string out = "{\n";
  for (const forms::DrillEntry& d : forms::drills()) {
    std::string shown;
    for (char32_t c : rt::utf8_decode(rt::expand_glyphs(d.caption))) shown += rt::display_text(c);
    std::size_t key = shown.rfind("(&");
    if (key != std::string::npos) shown.erase(key);
    shown.erase(0, shown.find_first_not_of(' '));
    shown.erase(shown.find_last_not_of(' ') + 1);
    out += "    " + std::string(d.form()) + ": " + js_string(shown) + ",\n";
  }
  return out + "  }";
}

// How many levels each drill has, by its form's name, for the teacher's
// choice of a task.
std::string levels_object() {
  std::string out = "{\n";
  for (const forms::DrillEntry& d : forms::drills())
    out += "    " + std::string(d.form()) + ": " + std::to_string(d.shape->levels) + ",\n";
  return out + "  }";
}

// The patterns of wrong answers by id, each with its name and its line for
// the teacher, as the record names them.
std::string mistakes_object() {
  std::string out = "{\n";
  for (const texts::MistakeText& m : texts::kMistakes)
    out += "    " + js_string(m.id) + ": { name: " + js_string(m.name) +
           ", explanation: " + js_string(m.explanation) + " },\n";
  return out + "  }";
}

// The colours as custom properties, --c0..--c15 as text and --g0..--g15 as
// a background, and the classes that use them: another palette (a high-contrast one) needs only another block
// of
// --cN under its own selector or media query, the classes stay.
std::string palette_rules() {
  std::string vars = ":root {\n", fg, bg;
  for (int i = 0; i < static_cast<int>(rt::kTextColours.size()); ++i) {
    std::string n = std::to_string(i);
    vars += "  --c" + n + ": " + rt::hex_colour(i).data() + ";  /* " + rt::kTextColours[i].name + " */\n";
    vars += "  --g" + n + ": " + rt::hex_ground(i).data() + ";\n";
    fg += ".f" + n + " { --fg: var(--c" + n + "); }\n";
    bg += ".b" + n + " { background: var(--g" + n + "); }\n";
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
      contrast += ".contrast .b" + n + " { background: var(--g" + std::to_string(ground) + "); }\n";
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

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Fills `marker` where the file has it; false when it has it twice.
bool fill_marker(std::string& s, const std::string& marker, const std::string& with) {
  std::size_t at = s.find(marker);
  if (at == std::string::npos) return true;
  if (s.find(marker, at + 1) != std::string::npos) return false;
  s.replace(at, marker.size(), with);
  return true;
}

// Fills every {{key}} of the page's texts, each as `escaped` writes it;
// false on a key the table lacks.
bool fill_texts(std::string& s, std::string& unknown, std::string (*escaped)(const std::string&)) {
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
    std::string with = escaped(text);
    s.replace(at, end + 2 - at, with);
    at += with.size();
  }
  return true;
}

std::string html_text(const std::string& s) { return tools::markup_escaped(s); }
// Inside a JSON string's quotes.
std::string json_text(const std::string& s) {
  std::string quoted = js_string(s);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

int main(int argc, char** argv) {
  // With --practice HEAD, index.html is written a second time as
  // practice.html, the lines of HEAD where it says <!--practice-->: the
  // practice page is the pupils' page with the module and its offline files.
  std::string practice_head;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--practice") {
    if (!read(argv[2], practice_head)) {
      std::cerr << "solnika_page_tables: cannot read " << argv[2] << "\n";
      return 1;
    }
    first = 3;
  }
  if (argc < first + 2) {
    std::cerr << "usage: solnika_page_tables [--practice HEAD] OUT_DIR FILE...\n";
    return 2;
  }
  const std::string dir = argv[first];
  for (int i = first + 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::string s, unknown;
    if (!read(path, s)) {
      std::cerr << "solnika_page_tables: cannot read " << path << "\n";
      return 1;
    }
    bool ok = true;
    if (ends_with(name, ".html") || ends_with(name, ".webmanifest")) {
      ok = fill_texts(s, unknown, ends_with(name, ".html") ? html_text : json_text);
      if (!ok)
        std::cerr << "solnika_page_tables: " << name << " asks for a text the table lacks: '" << unknown
                  << "'\n";
    } else if (ends_with(name, ".js")) {
      ok = fill_marker(s, "/*{{texts}}*/ {}", texts_object()) &&
           fill_marker(s, "/*{{drills}}*/ {}", drills_object()) &&
           fill_marker(s, "/*{{levels}}*/ {}", levels_object()) &&
           fill_marker(s, "/*{{mistakes}}*/ {}", mistakes_object());
      if (!ok) std::cerr << "solnika_page_tables: " << name << " has a marker twice\n";
    } else if (ends_with(name, ".css")) {
      ok = fill_marker(s, "/*{{palette}}*/", palette_rules());
      if (!ok) std::cerr << "solnika_page_tables: " << name << " has a marker twice\n";
    }
    if (!ok) return 1;
    const std::string marker = "<!--practice-->\n";
    if (name == "index.html" && !practice_head.empty()) {
      std::string practice = s;
      std::string head = practice_head;
      if (!fill_texts(head, unknown, html_text) || !fill_marker(practice, marker, head) ||
          !write(dir + "/practice.html", practice)) {
        std::cerr << "solnika_page_tables: cannot write practice.html into " << dir << "\n";
        return 1;
      }
    }
    if (!fill_marker(s, marker, "") || !write(dir + "/" + name, s)) {
      std::cerr << "solnika_page_tables: cannot write " << name << " into " << dir << "\n";
      return 1;
    }
  }
  return 0;
}
