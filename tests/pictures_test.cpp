// The README's pictures: what the picture tool writes now is what is
// committed in doc/pictures/ (run `make pictures` after changing a screen),
// and the SVG it writes shows the cells as the screen holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drill/glyphs.h"
#include "runtime/palette.h"
#include "runtime/screen.h"
#include "runtime/text.h"
#include "tests/support/commands.h"
#include "tools/pictures/svg.h"

namespace {

const std::string kCommitted = std::string(SOLNIKA_SOURCE_DIR) + "/doc/pictures";

TEST(Pictures, CommittedPicturesAreTheScreensOfNow) {
  cmdtest::ScratchDir dir;
  std::vector<std::string> argv = {SOLNIKA_PICTURES, dir.path()};
  cmdtest::Result r = cmdtest::run(argv);
  ASSERT_EQ(r.status, 0) << cmdtest::describe(argv, r);
  const std::vector<std::string> written = cmdtest::files_under(dir.path());
  EXPECT_EQ(written,
            (std::vector<std::string>{"case1.svg", "case2.svg", "case3.svg", "menu.svg", "nii.svg"}));
  EXPECT_EQ(cmdtest::files_under(kCommitted), written)
      << "doc/pictures/ holds other pictures than the tool writes";
  const std::string readme = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/README.md");
  for (const std::string& f : written) {
    EXPECT_TRUE(cmdtest::read_file(dir.path() + "/" + f) == cmdtest::read_file(kCommitted + "/" + f))
        << "doc/pictures/" << f << " is stale: run `make pictures`";
    EXPECT_NE(readme.find("(doc/pictures/" + f + ")"), std::string::npos) << "the README does not show " << f;
  }
}

// Whether `svg` holds `part`, for a table of expectations.
struct Expect {
  const char* what;
  std::string part;
  bool present = true;
};

TEST(Pictures, SvgShowsTheCellsTheirColoursAndWideCharacters) {
  drill::register_glyphs();
  rt::ScreenBuffer s;
  s.text(0, 0, "A<&", 7, 0);
  s.text(1, 4, "正解", 2, 0);           // wide: two cells each
  s.put(2, 10, drill::kGlyphX, 12, 0);  // a glyph of the program, shown as ｘ
  s.fill(3, 20, 3, 7, 6);               // a brown background over three cells
  s.put(4, 0, U'║', 3, 0);              // frames are lines, not text
  s.put(4, 1, U'─', 3, 0);
  s.put(5, 30, U'B', 7, 0, rt::kAttrUnderline);
  s.put(6, 0, U'R', 7, 1, rt::kAttrReverse);  // reverse: blue on grey
  s.put(7, 40, U'了', 7, 0, rt::kAttrUnderline);
  const std::string svg = pictures::screen_svg(s, "a <test>");

  const std::vector<Expect> expects = {
      {"the whole grid", "width=\"800\" height=\"500\""},
      {"the title, escaped", "<title>a &lt;test&gt;</title>"},
      {"a half-width character in its cell", "<text x=\"0\" y=\"15\">A</text>"},
      {"the next cell", "<text x=\"10\" y=\"15\">&lt;</text>"},
      {"an ampersand escaped", "<text x=\"20\" y=\"15\">&amp;</text>"},
      // Cell 4 and 6 of row 1: each wide character centred over its two cells.
      {"a wide character over cells 4 and 5", "<text x=\"42\" y=\"35\">正</text>"},
      {"the next one over cells 6 and 7", "<text x=\"62\" y=\"35\">解</text>"},
      {"green text",
       "<g fill=\"" + std::string(rt::hex_colour(2).data()) + "\">\n<text x=\"42\" y=\"35\">正</text>"},
      {"the glyph x in light red", "<g fill=\"#ff5555\">\n<text x=\"102\" y=\"55\">ｘ</text>"},
      {"a background run, in the shade of brown as a ground",
       "<rect x=\"200\" y=\"60\" width=\"30\" height=\"20\" fill=\"" + std::string(rt::hex_ground(6).data()) +
           "\"/>"},
      {"a double vertical line", "M2.5 80L2.5 100M6.5 80L6.5 100"},
      {"a single horizontal line", "M10 89.5L20 89.5"},
      {"frame characters not written as text", "║", false},
      {"an underline under its cell", "M300 118.5L310 118.5"},
      {"reverse: the background takes the text colour",
       "<rect x=\"0\" y=\"120\" width=\"10\" height=\"20\" fill=\"#aaaaaa\"/>"},
      {"reverse: the text takes the background colour",
       "<g fill=\"#0000aa\">\n<text x=\"0\" y=\"135\">R</text>"},
      {"an underline under both cells of a wide character", "M400 158.5L420 158.5"},
      {"and not again under its right cell", "M410 158.5", false},
      {"blanks are not written", "<text x=\"30\" y=\"15\">", false},
  };
  for (const Expect& e : expects)
    EXPECT_EQ(svg.find(e.part) != std::string::npos, e.present) << e.what << ": " << e.part << "\n" << svg;
}

}  // namespace
