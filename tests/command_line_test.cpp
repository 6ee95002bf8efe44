// The command line of the real binary: --version, --help, --mute and what is
// not an option.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "tests/support/commands.h"

namespace {

using cmdtest::describe;
using cmdtest::run;

// Runs the built binary with different arguments and compares its exit status, standard output and
// standard error. `run` gives back all three in one Result, and `describe` turns the arguments and
// that Result into the text of a failed check. Answers that were asked for go to standard output
// with status 0, refusals to standard error with status 2. The tests share no state, so they can
// run in any order.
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
  // The limit holds for each line, so the text is split first; exactly 80 still passes.
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(rt::text_width(line), 80) << "too wide for a terminal: " << line;
}

// Wrong arguments are refused before the terminal is touched, even without
// one, in one line that says what was wrong and points to --help.
TEST(CommandLine, BadArgumentsAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--loud"}, "unknown argument '--loud'"},
      {{"--mute", "extra"}, "unknown argument 'extra'"},
      {{"-h"}, "unknown argument '-h'"},
      {{"--serve", "nowhere:80"}, "--serve takes"},
      {{"--serve", "70000"}, "--serve takes"},
      {{"--serve", "--max-sessions", "0"}, "--max-sessions takes"},
      {{"--max-events", "5"}, "only with --serve"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {SOLNIKA_BINARY};
    // The case's arguments follow the program's path, so {"--mute", "extra"} runs with three
    // strings and shows that a valid option in front does not hide a bad one.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    cmdtest::Result r = run(argv);
    EXPECT_EQ(r.status, 2) << describe(argv, r);
    EXPECT_EQ(r.out, "") << describe(argv, r);
    // rfind from position 0 can match only at the very start, so 0 means that the text begins with
    // this prefix.
    EXPECT_EQ(r.err.rfind("solnika: ", 0), 0u) << describe(argv, r);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << describe(argv, r);
    EXPECT_NE(r.err.find("solnika --help"), std::string::npos) << describe(argv, r);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << describe(argv, r);
    // The closing newline is cut off before measuring. On empty output size() - 1 wraps round to
    // the largest value and substr still returns an empty string, so the checks above report that
    // failure.
    EXPECT_LE(rt::text_width(r.err.substr(0, r.err.size() - 1)), 80) << describe(argv, r);
  }
}

// --mute alone runs the program, which without a terminal says so.
TEST(CommandLine, MuteIsAnOptionOfARun) {
  const std::vector<std::string> argv = {SOLNIKA_BINARY, "--mute"};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.status, 2) << describe(argv, r);
  // Bad arguments end with status 2 as well, so only this text shows that --mute was accepted.
  EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << describe(argv, r);
}

}  // namespace
