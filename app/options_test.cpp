/*
 * Checks parse_options by feeding it argument lists and comparing the action, the values and the
 * exact error text. The checks are mainly tables: a row holds the arguments and what they should
 * give, and a loop runs each row through a fresh parse, so rows share no state. The expected
 * messages are the full English texts, so rewording one in the program means changing the rows
 * here too. Several tables compare values in error rows as well, which pins down that the parser
 * keeps what it had read before it refused the line.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = app::Options::Action;

// The options of a command line with these arguments, and the arguments
// as written, for a failure's message.
app::Options parsed(const std::vector<const char*>& args) {
  // The first element stands for the program's name, which parse_options skips. The vector ends
  // with this function; the result can outlive it because the texts in Options are std::string
  // copies.
  std::vector<const char*> argv = {"solnika"};
  argv.insert(argv.end(), args.begin(), args.end());
  return app::parse_options(static_cast<int>(argv.size()), argv.data());
}
// Each argument gets a space in front, so an empty argument shows as a lone space and an empty
// command line as nothing.
std::string written(const std::vector<const char*>& args) {
  std::string what;
  for (const char* a : args) what += std::string(" ") + a;
  return what;
}

// Tests below that need other fields declare a Case of their own, which hides this one inside
// them.
struct Case {
  std::vector<const char*> args;
  Action action;
  bool mute;
  std::string error;
};

TEST(Options, ParsesTheCommandLine) {
  // Help wins over --version even when it comes second. An unknown argument wins over both, and
  // only the first is reported, so "--help -x y" names '-x' and not 'y'. An empty argument is an
  // error too and is not skipped.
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
    const std::string what = written(c.args);
    app::Options o = parsed(c.args);
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all the rows that fail,
    // each with its arguments.
    EXPECT_EQ(o.action, c.action) << what;
    // Switches are set even when another action wins, which is why "--mute --version" expects mute
    // to be true.
    EXPECT_EQ(o.mute, c.mute) << what;
    EXPECT_EQ(o.error, c.error) << what;
  }
}

TEST(Options, MarksAndTheHighContrastPaletteAreEachTheirOwnSwitch) {
  struct Flags {
    std::vector<const char*> args;
    bool marks, contrast;
  };
  // The first row pins both defaults to off; the last puts --mute between the two switches to show
  // that neither depends on its neighbours.
  for (const Flags& f : std::vector<Flags>{{{}, false, false},
                                           {{"--marks"}, true, false},
                                           {{"--contrast"}, false, true},
                                           {{"--contrast", "--mute", "--marks"}, true, true}}) {
    std::vector<const char*> argv = {"solnika"};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    app::Options o = app::parse_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.action, Action::kRun);
    EXPECT_EQ(o.marks, f.marks);
    EXPECT_EQ(o.contrast, f.contrast);
  }
  // A limit from the parser's table, with its number as a separate argument. --serve has to leave
  // "--resume-timeout" alone instead of reading it as an address. The 4 passed below is the length
  // of this array.
  const char* resume[] = {"solnika", "--serve", "--resume-timeout", "30"};
  app::Options o = app::parse_options(4, resume);
  EXPECT_EQ(o.action, Action::kServe);
  EXPECT_EQ(o.serve.limits.resume_timeout, std::chrono::seconds(30));
}

}  // namespace

namespace {

// --teacher-url is a command of its own: alone, or with its class and
// settings file, each checked.
TEST(Options, TeacherUrlGoesAloneOrWithItsClassAndSettings) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string class_code, settings, error;
  };
  // The space in "3 1" and the dots and slash in "../x" are outside the characters a class code
  // may have, so both get the same message. "--serve --settings f" fails for want of
  // --teacher-url; --serve does not take "--settings" as its address.
  const std::vector<Case> cases = {
      {{"--teacher-url"}, Action::kTeacherUrl, "", "", ""},
      {{"--teacher-url", "--class", "3-1"}, Action::kTeacherUrl, "3-1", "", ""},
      {{"--class=A_b", "--teacher-url", "--settings", "/etc/default/solnika-8081"},
       Action::kTeacherUrl,
       "A_b",
       "/etc/default/solnika-8081",
       ""},
      {{"--teacher-url", "--class", "3 1"},
       Action::kError,
       "",
       "",
       "--class takes a class code of 1 to 32 letters, digits, '_' and '-'"},
      {{"--teacher-url", "--class", "../x"},
       Action::kError,
       "",
       "",
       "--class takes a class code of 1 to 32 letters, digits, '_' and '-'"},
      {{"--teacher-url", "--settings"}, Action::kError, "", "", "--settings takes a file name"},
      {{"--class", "3-1"}, Action::kError, "3-1", "", "--class and --settings go only with --teacher-url"},
      {{"--serve", "--settings", "f"},
       Action::kError,
       "",
       "f",
       "--class and --settings go only with --teacher-url"},
      {{"--teacher-url", "--serve"},
       Action::kError,
       "",
       "",
       "--teacher-url goes alone, or with --class and --settings"},
      {{"--teacher-url", "--mute"},
       Action::kError,
       "",
       "",
       "--teacher-url goes alone, or with --class and --settings"},
      {{"--teacher-url", "--help"}, Action::kHelp, "", "", ""},
  };
  for (const Case& c : cases) {
    const std::string what = written(c.args);
    app::Options o = parsed(c.args);
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.error, c.error) << what;
    // The class and settings written in the error rows are not compared; there only the action and
    // the message count.
    if (c.error.empty()) {
      EXPECT_EQ(o.class_code, c.class_code) << what;
      EXPECT_EQ(o.settings, c.settings) << what;
    }
  }
}

TEST(Options, AllowHostIsRepeatedAndTakesANameWithoutPort) {
  // Both spellings are mixed on purpose to be read alike: the host as the next argument and after
  // '='. A bare IPv6 address passes although it has colons, while a name with a port is refused
  // below.
  const char* argv[] = {"solnika",      "--serve",        "127.0.0.1:8081",
                        "--allow-host", "school.example", "--allow-host=10.0.0.5",
                        "--allow-host", "fd00::5"};
  app::Options o = app::parse_options(8, argv);
  EXPECT_EQ(o.action, Action::kServe) << o.error;
  // Hosts add up in the order given, where a repeated --threads would overwrite the earlier
  // number.
  EXPECT_EQ(o.serve.allow_hosts, (std::vector<std::string>{"school.example", "10.0.0.5", "fd00::5"}));
  // 0 means that no number was given. It cannot be asked for, since the accepted range starts at
  // 1.
  EXPECT_EQ(o.serve.threads, 0) << "one a core unless asked";
  const char* four[] = {"solnika", "--serve", "--threads=4"};
  EXPECT_EQ(app::parse_options(3, four).serve.threads, 4);
  EXPECT_EQ(o.serve.teacher_key_file, "") << "a new teacher key at each start unless asked";
  // A separate argument and the "=" form have to reach the same field, so the key file is tried in
  // both.
  const char* kept[] = {"solnika", "--serve", "--teacher-key-file", "/var/lib/solnika/teacher.key"};
  EXPECT_EQ(app::parse_options(4, kept).serve.teacher_key_file, "/var/lib/solnika/teacher.key");
  const char* kept_eq[] = {"solnika", "--serve", "--teacher-key-file=key"};
  EXPECT_EQ(app::parse_options(3, kept_eq).serve.teacher_key_file, "key");
  struct Bad {
    std::vector<const char*> args;
    std::string error;
  };
  const std::string takes = "--allow-host takes a host name or address without a port";
  // The rows without --serve have valid values, so what fails there is the rule after the loop;
  // --allow-host, --threads and --teacher-key-file share its message. 0 and 65 lie just outside
  // the range at either end. "--teacher-key-file=" does carry a value, an empty one, and is
  // refused like a missing one.
  const std::vector<Bad> bad = {
      {{"--serve", "--allow-host", "school.example:8080"}, takes},
      {{"--serve", "--allow-host", "http://school"}, takes},
      {{"--serve", "--allow-host"}, takes},
      {{"--allow-host", "school.example"}, "the limits go only with --serve"},
      {{"--serve", "--threads", "0"}, "--threads takes a whole number from 1 to 64"},
      {{"--serve", "--threads", "65"}, "--threads takes a whole number from 1 to 64"},
      {{"--threads=4"}, "the limits go only with --serve"},
      {{"--serve", "--teacher-key-file"}, "--teacher-key-file takes a file name"},
      {{"--serve", "--teacher-key-file="}, "--teacher-key-file takes a file name"},
      {{"--teacher-key-file", "k"}, "the limits go only with --serve"},
  };
  for (const Bad& b : bad) {
    std::vector<const char*> args = {"solnika"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    app::Options e = app::parse_options(static_cast<int>(args.size()), args.data());
    // The expected error doubles as the failure message, to point to the row.
    EXPECT_EQ(e.action, Action::kError) << b.error;
    EXPECT_EQ(e.error, b.error);
  }
}

}  // namespace

namespace {

// --records goes with --serve and names its file; --report is a command of
// its own.
TEST(Options, RecordsGoWithServeAndReportGoesAlone) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string records, report, error;
  };
  // The file names are compared in error rows too. "--records class.db" alone keeps the name and
  // fails only in the rules after the loop, while a missing or empty name leaves the field empty.
  // "--report class.db --help" is no error: help outranks the report, whose name is still stored.
  const std::vector<Case> cases = {
      {{"--serve"}, Action::kServe, "", "", ""},
      {{"--serve", "--records", "class.db"}, Action::kServe, "class.db", "", ""},
      {{"--records=/var/lib/solnika/r.db", "--serve", "0.0.0.0:8080"},
       Action::kServe,
       "/var/lib/solnika/r.db",
       "",
       ""},
      {{"--report", "class.db"}, Action::kReport, "", "class.db", ""},
      {{"--report=class.db"}, Action::kReport, "", "class.db", ""},
      {{"--report", "class.db", "--help"}, Action::kHelp, "", "class.db", ""},
      {{"--records", "class.db"}, Action::kError, "class.db", "", "--records goes only with --serve"},
      {{"--serve", "--records"}, Action::kError, "", "", "--records takes a file name"},
      {{"--serve", "--records="}, Action::kError, "", "", "--records takes a file name"},
      {{"--report"}, Action::kError, "", "", "--report takes a file name"},
      {{"--report", "a.db", "--serve"}, Action::kError, "", "a.db", "--report goes alone"},
      {{"--report", "a.db", "--mute"}, Action::kError, "", "a.db", "--report goes alone"},
  };
  for (const Case& c : cases) {
    const std::string what = written(c.args);
    app::Options o = parsed(c.args);
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.serve.records, c.records) << what;
    EXPECT_EQ(o.report, c.report) << what;
    EXPECT_EQ(o.error, c.error) << what;
  }
}

// --keep-days goes with --serve and --records and takes a number of days;
// --backup names the copy of the record --records names, and goes with
// nothing else.
TEST(Options, KeepDaysGoWithARecordAndBackupWithRecordsAlone) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    int keep_days;
    std::string records, backup, error;
  };
  // A connection string, with spaces and '=' in it, is accepted as the record's name. Given as the
  // next argument it is taken whole and not split at '='. The rows hold a pointer into this
  // string, so it has to outlive them.
  const std::string pg = "host=/run/postgresql dbname=solnika";
  // 0 and 36501 lie just outside the accepted days, and a refused number leaves keep_days at 0.
  // "--keep-days 30" without --records differs: the number is stored before the combination fails,
  // so the row expects 30. A --backup without a file name is caught while reading, ahead of the
  // rules on combinations, and so gets its own message. In the last two rows the record is named,
  // but --serve or --report beside it breaks the --backup rule.
  const std::vector<Case> cases = {
      {{"--serve", "--records", "r.db", "--keep-days", "365"}, Action::kServe, 365, "r.db", "", ""},
      {{"--serve", "--keep-days=30", "--records", pg.c_str()}, Action::kServe, 30, pg, "", ""},
      {{"--serve", "--records", "r.db", "--keep-days", "0"},
       Action::kError,
       0,
       "r.db",
       "",
       "--keep-days takes a number of days from 1 to 36500"},
      {{"--serve", "--records", "r.db", "--keep-days", "36501"},
       Action::kError,
       0,
       "r.db",
       "",
       "--keep-days takes a number of days from 1 to 36500"},
      {{"--serve", "--records", "r.db", "--keep-days"},
       Action::kError,
       0,
       "r.db",
       "",
       "--keep-days takes a number of days from 1 to 36500"},
      {{"--serve", "--keep-days", "30"},
       Action::kError,
       30,
       "",
       "",
       "--keep-days goes only with --serve and --records"},
      {{"--records", "r.db", "--backup", "copy.db"}, Action::kBackup, 0, "r.db", "copy.db", ""},
      {{"--backup=copy.db", "--records=r.db"}, Action::kBackup, 0, "r.db", "copy.db", ""},
      {{"--backup", "copy.db"}, Action::kError, 0, "", "copy.db", "--backup goes only with --records FILE"},
      {{"--records", "r.db", "--backup"},
       Action::kError,
       0,
       "r.db",
       "",
       "--backup takes the copy's file name"},
      {{"--serve", "--records", "r.db", "--backup", "c.db"},
       Action::kError,
       0,
       "r.db",
       "c.db",
       "--backup goes only with --records FILE"},
      {{"--records", "r.db", "--backup", "c.db", "--report", "r.db"},
       Action::kError,
       0,
       "r.db",
       "c.db",
       "--backup goes only with --records FILE"},
  };
  for (const Case& c : cases) {
    const std::string what = written(c.args);
    app::Options o = parsed(c.args);
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.serve.keep_days, c.keep_days) << what;
    EXPECT_EQ(o.serve.records, c.records) << what;
    EXPECT_EQ(o.backup, c.backup) << what;
    EXPECT_EQ(o.error, c.error) << what;
  }
}

}  // namespace

namespace {

// --export-practice names the folder it writes and goes with nothing else.
TEST(Options, ExportPracticeNamesItsFolderAndGoesAlone) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string dir, error;
  };
  // The folder is kept when help or a forbidden companion decides the action, so those rows still
  // expect "out". Next to --report the message is that of --export-practice, because the --report
  // rule does not look for this option. In the row with --serve, that option ends the line and has
  // no address to take.
  const std::vector<Case> cases = {
      {{"--export-practice", "site/practice"}, Action::kExportPractice, "site/practice", ""},
      {{"--export-practice=out"}, Action::kExportPractice, "out", ""},
      {{"--export-practice", "out", "--help"}, Action::kHelp, "out", ""},
      {{"--export-practice"}, Action::kError, "", "--export-practice takes a folder"},
      {{"--export-practice="}, Action::kError, "", "--export-practice takes a folder"},
      {{"--export-practice", "out", "--serve"}, Action::kError, "out", "--export-practice goes alone"},
      {{"--export-practice", "out", "--report", "a.db"},
       Action::kError,
       "out",
       "--export-practice goes alone"},
      {{"--mute", "--export-practice", "out"}, Action::kError, "out", "--export-practice goes alone"},
  };
  for (const Case& c : cases) {
    // The program's name has to come first and be counted in argc, or the first real argument
    // would be skipped.
    std::vector<const char*> argv = {"solnika"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string what;
    for (const char* a : c.args) what += std::string(" ") + a;
    app::Options o = app::parse_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.practice_dir, c.dir) << what;
    EXPECT_EQ(o.error, c.error) << what;
  }
}

}  // namespace
