#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = app::Options::Action;

struct Case {
  std::vector<const char*> args;
  Action action;
  bool mute;
  std::string error;
};

TEST(Options, ParsesTheCommandLine) {
  const std::vector<Case> cases = {
      {{}, Action::kRun, false, ""},
      {{"--mute"}, Action::kRun, true, ""},
      {{"--mute", "--mute"}, Action::kRun, true, ""},
      {{"--help"}, Action::kHelp, false, ""},
      {{"--version"}, Action::kVersion, false, ""},
      {{"--version", "--help"}, Action::kHelp, false, ""},
      {{"--mute", "--version"}, Action::kVersion, true, ""},
      {{"--loud"}, Action::kError, false, "unknown argument '--loud'"},
      {{"--help", "-x", "y"}, Action::kError, false, "unknown argument '-x'"},
      {{"mute"}, Action::kError, false, "unknown argument 'mute'"},
      {{"--mute=yes"}, Action::kError, false, "unknown argument '--mute=yes'"},
      {{""}, Action::kError, false, "unknown argument ''"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"solnika"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string what;
    for (const char* a : c.args) what += std::string(" ") + a;
    app::Options o = app::parse_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.mute, c.mute) << what;
    EXPECT_EQ(o.error, c.error) << what;
  }
}

}  // namespace
