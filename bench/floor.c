/* The floor of the benchmark: the least a curses program can do on the same
 * terminal. It draws one full 80x25 screen (every cell written, in colour),
 * echoes each digit typed at the cursor, repaints everything on Ctrl+L and
 * ends on 'q' or at the end of input. Plain C, so that no C++ run time is
 * loaded: what it costs is curses' own. */
#include <curses.h>
#include <locale.h>

enum { kRows = 25, kCols = 80 };

static void draw_screen(void) {
  static const char kText[] = "The quick brown fox jumps over the lazy dog 0123456789. ";
  for (int r = 0; r < kRows; ++r) {
    attrset(COLOR_PAIR(r % 2 ? 1 : 2));
    for (int c = 0; c < kCols; ++c) mvaddch(r, c, (chtype)kText[(r * 7 + c) % (sizeof kText - 1)]);
  }
  attrset(A_NORMAL); /* digits are echoed in the terminal's own colours */
  move(kRows / 2, kCols / 2);
}

int main(void) {
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  if (has_colors()) {
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_YELLOW, COLOR_BLACK);
  }
  draw_screen();
  refresh();
  for (;;) {
    int ch = getch();
    if (ch == ERR || ch == 'q' || ch == 4) break;
    if (ch >= '0' && ch <= '9') {
      addch((chtype)ch);
      refresh();
    } else if (ch == 12) {
      wrefresh(curscr);
    }
  }
  endwin();
  return 0;
}
