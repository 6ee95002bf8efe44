// The runs of changed cells between two screens.
#include "runtime/screen_diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace {

using rt::ScreenBuffer;

// A run as "row,col:text" with the colour of its first cell.
std::string show(const rt::CellRun& r) {
  // The tail marker is no printable character, so it shows as "|": a wide character takes two
  // places in the expected text, as it does on the screen.
  std::string text;
  for (const rt::Cell& c : r.cells) text += c.ch == rt::kWideTail ? "|" : rt::utf8_encode(c.ch);
  return std::to_string(r.row) + "," + std::to_string(r.col) + ":" + text + "/" +
         std::to_string(r.cells[0].fg);
}

// `before` draws on both screens and `after` on the second alone, on top of what is there; `runs`
// is what show() must give.
struct Case {
  const char* what;
  std::function<void(ScreenBuffer&)> before, after;
  std::vector<std::string> runs;
};

TEST(ScreenDiff, ChangedRunsTable) {
  auto none = [](ScreenBuffer&) {};
  const std::vector<Case> cases = {
      {"the same screen", none, none, {}},
      {"one character", none, [](ScreenBuffer& s) { s.put(3, 10, U'5', 7, 0); }, {"3,10:5/7"}},
      {"only the colour",
       [](ScreenBuffer& s) { s.text(3, 10, "ab", 7, 0); },
       [](ScreenBuffer& s) { s.text(3, 10, "ab", 12, 0); },
       {"3,10:ab/12"}},
      {"two runs on a row and one below",
       none,
       [](ScreenBuffer& s) {
         s.text(0, 0, "ab", 7, 0);
         s.text(0, 5, "c", 2, 0);
         // The last cell of the screen: the run has to end at the edge of the row.
         s.text(24, 79, "z", 7, 0);
       },
       {"0,0:ab/7", "0,5:c/2", "24,79:z/7"}},
      {"a wide character: both halves",
       none,
       [](ScreenBuffer& s) { s.text(5, 20, "２", 7, 0); },
       {"5,20:２|/7"}},
      {"a wide character replaced by a narrow one: its old tail goes too",
       [](ScreenBuffer& s) { s.text(5, 20, "２", 7, 0); },
       [](ScreenBuffer& s) { s.text(5, 20, "2", 7, 0); },
       {"5,20:2 /7"}},
      {"only the tail's colour: the whole character",
       [](ScreenBuffer& s) { s.text(5, 20, "２", 7, 0); },
       [](ScreenBuffer& s) {
         s.text(5, 20, "２", 7, 0);
         // Written through at(), as put would colour both halves alike. The run still ends in /7
         // because show() prints only the foreground of the first cell.
         s.at(5, 21).bg = 6;
       },
       {"5,20:２|/7"}},
      {"a wide character starting where a narrow one changed",
       [](ScreenBuffer& s) { s.text(7, 0, "ab", 7, 0); },
       [](ScreenBuffer& s) { s.text(7, 1, "全", 7, 0); },
       {"7,1:全|/7"}},
  };
  for (const Case& t : cases) {
    ScreenBuffer a, b;
    t.before(a);
    // The same start on both screens leaves `after` as the one source of differences.
    t.before(b);
    t.after(b);
    std::vector<std::string> got;
    for (const rt::CellRun& r : rt::changed_runs(a, b)) got.push_back(show(r));
    EXPECT_EQ(got, t.runs) << t.what;
  }
}

TEST(ScreenDiff, AppliedToTheOldScreenTheRunsGiveTheNewOne) {
  ScreenBuffer a, b;
  a.text(2, 3, "検算 ｘ² ＋ １２", 7, 0);
  // One column further right than the old text, so wide characters overlap by halves: 検 covers
  // columns 3 and 4, 正 covers 4 and 5.
  b.text(2, 4, "正解です。 12", 2, 6);
  b.text(20, 70, "終了", 7, 0);
  // Patched cell by cell through at(), with none of the blanking that put does, so a changed cell
  // missing from the runs would remain wrong.
  ScreenBuffer patched = a;
  for (const rt::CellRun& r : rt::changed_runs(a, b))
    for (std::size_t i = 0; i < r.cells.size(); ++i)
      patched.at(r.row, r.col + static_cast<int>(i)) = r.cells[i];
  // Equality looks at the cells alone; the stamps of the two buffers differ.
  EXPECT_TRUE(patched == b);
}

// A row's stamp changes with every change to the row and with nothing
// else; a copy keeps the stamps of what it copied.
TEST(ScreenStamps, ARowsStampChangesWithTheRowAlone) {
  ScreenBuffer s;
  std::uint64_t row3 = s.row_stamp(3), row4 = s.row_stamp(4);
  // Both rows are blank, yet each starts out marked as changed and takes its own number on the
  // first read.
  EXPECT_NE(row3, row4);
  EXPECT_EQ(s.row_stamp(3), row3) << "read twice, unchanged";
  s.put(3, 10, U'5', 7, 0);
  EXPECT_NE(s.row_stamp(3), row3);
  EXPECT_EQ(s.row_stamp(4), row4);
  // The row was read before the copy is made, so its stamp is settled. A row still marked as
  // changed would take a different number in each buffer.
  row3 = s.row_stamp(3);
  ScreenBuffer copy = s;
  EXPECT_EQ(copy.row_stamp(3), row3);
  copy.at(3, 11).ch = U'6';
  EXPECT_NE(copy.row_stamp(3), row3);
  EXPECT_EQ(s.row_stamp(3), row3) << "the copy's change is its own";
  // Without a clip, clear marks every row, so row 4 gets a new stamp although it was blank
  // already.
  s.clear();
  EXPECT_NE(s.row_stamp(4), row4);
  EXPECT_NE(s.row_stamp(3), copy.row_stamp(3));
}

}  // namespace
