// The control strings the writer formats itself, for the terminal types
// the tests drive: each is what terminfo's own interpreter makes of the
// terminal's capability, so writing them directly changes no byte.
#include "backends/terminal_codes.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <string>

namespace {

TEST(TerminalCodes, FormattedDirectlyTheyAreWhatTerminfoMakesOfEachCapability) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const char* type : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt220", "vt100"}) {
    SCOPED_TRACE(type);
    int err = 0;
    ASSERT_EQ(setupterm(type, fd, &err), OK);
    const rt::TerminalCodes c = rt::terminal_codes();
    const int colours = tigetnum(const_cast<char*>("colors"));
    EXPECT_EQ(c.colours, colours > 0 ? colours : 0);
    for (int i = 0; i < (colours >= 16 ? 16 : colours > 0 ? colours : 0); ++i) {
      EXPECT_EQ(c.fg[i], rt::terminfo_string("setaf", i, 0)) << "colour " << i;
      EXPECT_EQ(c.bg[i], rt::terminfo_string("setab", i, 0)) << "colour " << i;
    }
    for (int row : {0, 8, 24})
      for (int col : {0, 9, 79}) EXPECT_EQ(c.move(row, col), rt::terminfo_string("cup", row, col));
    for (int n : {1, 7, 42}) {
      if (c.forward) {
        EXPECT_EQ(c.forward(n), rt::terminfo_string("cuf", n, 0));
      }
      if (c.erase) {
        EXPECT_EQ(c.erase(n), rt::terminfo_string("ech", n, 0));
      }
    }
    del_curterm(cur_term);
  }
  ::close(fd);
}

}  // namespace
