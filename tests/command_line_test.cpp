// The command line of the real binary: --version, --help, --mute and what is
// not an option.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "tests/support/commands.h"

namespace {

using cmdtest::describe;
using cmdtest::run;

TEST(CommandLine, VersionIsTheBuildsVersion) {
  for (std::vector<std::string> argv : {std::vector<std::string>{SOLNIKA_BINARY, "--version"},
                                        std::vector<std::string>{SOLNIKA_BINARY, "--mute", "--version"}}) {
    cmdtest::Result r = run(argv);
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    EXPECT_EQ(r.out, std::string("solnika ") + SOLNIKA_VERSION + "\n") << describe(argv, r);
    EXPECT_EQ(r.err, "") << describe(argv, r);
  }
}

TEST(CommandLine, HelpListsTheOptionsAndTheKeys) {
  const std::vector<std::string> argv = {SOLNIKA_BINARY, "--help"};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.status, 0) << describe(argv, r);
  EXPECT_EQ(r.err, "");
  for (const char* item : {"usage: solnika", "--mute", "--help", "--version", "Tab", "Shift-Tab",
                           "Alt+letter", "Enter", "Space", "mouse", "Ctrl+L", "Alt+X", "SDL_AUDIODRIVER"})
    EXPECT_NE(r.out.find(item), std::string::npos) << item << "\n" << r.out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(rt::text_width(line), 80) << "too wide for a terminal: " << line;
}

// Wrong arguments are refused before the terminal is touched, even without one.
TEST(CommandLine, UnknownArgumentsAreRefusedWithTheUsage) {
  for (std::vector<std::string> argv : {std::vector<std::string>{SOLNIKA_BINARY, "--loud"},
                                        std::vector<std::string>{SOLNIKA_BINARY, "--mute", "extra"},
                                        std::vector<std::string>{SOLNIKA_BINARY, "-h"}}) {
    cmdtest::Result r = run(argv);
    EXPECT_EQ(r.status, 2) << describe(argv, r);
    EXPECT_EQ(r.out, "") << describe(argv, r);
    EXPECT_NE(r.err.find("solnika: unknown argument '" + argv.back() + "'"), std::string::npos)
        << describe(argv, r);
    EXPECT_NE(r.err.find("usage: solnika"), std::string::npos) << describe(argv, r);
  }
}

// --mute alone runs the program, which without a terminal says so.
TEST(CommandLine, MuteIsAnOptionOfARun) {
  const std::vector<std::string> argv = {SOLNIKA_BINARY, "--mute"};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.status, 2) << describe(argv, r);
  EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << describe(argv, r);
}

}  // namespace
