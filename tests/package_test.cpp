// The Debian package as `make package` builds it (the fixture PackageBuild
// builds it apart, without the tests): its control file has the
// dependencies dpkg-shlibdeps found and SDL2 only as a recommendation, it
// holds the installed files and nothing else, lintian finds nothing, it is
// the same byte for byte when packed again, its binary is hardened and
// stripped, dpkg installs it into a scratch root, where it runs, and purges
// it leaving nothing behind; its service unit verifies and its command runs
// with the settings file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/pty_terminal.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cmdtest::describe;
using cmdtest::run;

const std::string kAppId = SOLNIKA_APP_ID;
const std::string kUnit = "usr/lib/systemd/system/solnika-serve.service";
const std::string kSettings = "etc/default/solnika";

// The names in a relation field: "a (>= 1), b | c" gives a, b, c.
std::vector<std::string> package_names(const std::string& field) {
  std::vector<std::string> names;
  std::string name;
  auto flush = [&] {
    if (!name.empty()) names.push_back(name);
    name.clear();
  };
  bool in_version = false;
  for (char ch : field) {
    if (ch == '(') in_version = true;
    if (in_version) {
      if (ch == ')') in_version = false;
      continue;
    }
    if (ch == ',' || ch == '|' || ch == ' ')
      flush();
    else
      name += ch;
  }
  flush();
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const std::string& f : cmdtest::files_under(SOLNIKA_PACKAGE_DIR))
      if (f.find('/') == std::string::npos && f.ends_with(".deb"))
        deb_ = std::string(SOLNIKA_PACKAGE_DIR) + "/" + f;
    if (deb_.empty()) return;
    files_ = std::make_unique<cmdtest::ScratchDir>();
    cmdtest::Result r = run({"dpkg-deb", "--extract", deb_, files_->path()});
    extracted_ = r.status == 0;
  }
  static void TearDownTestSuite() { files_.reset(); }
  void SetUp() override {
    ASSERT_FALSE(deb_.empty()) << "no package in " << SOLNIKA_PACKAGE_DIR
                               << " (the test PackageBuild makes it)";
    ASSERT_TRUE(extracted_) << deb_;
  }

  static std::string field(const std::string& name) {
    cmdtest::Result r = run({"dpkg-deb", "--field", deb_, name});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }
  // A file of the package, as unpacked.
  static std::string in_package(const std::string& relative) { return files_->path() + "/" + relative; }

  static std::unique_ptr<cmdtest::ScratchDir> files_;
  static std::string deb_;
  static bool extracted_;
};
std::unique_ptr<cmdtest::ScratchDir> Package::files_;
std::string Package::deb_;
bool Package::extracted_ = false;

TEST_F(Package, ControlFileHasTheComputedDependencies) {
  EXPECT_EQ(fs::path(deb_).filename().string().rfind(std::string("solnika_") + SOLNIKA_VERSION + "_", 0), 0u)
      << deb_;
  EXPECT_EQ(field("Package"), "solnika");
  EXPECT_EQ(field("Version"), SOLNIKA_VERSION);
  cmdtest::Result arch = run({"dpkg", "--print-architecture"});
  EXPECT_EQ(field("Architecture") + "\n", arch.out);
  // A name and an address to write to.
  EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex(R"([^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>)")))
      << field("Maintainer");
  const std::string description = field("Description");
  for (const char* says : {"factorising", "classroom server", "solnika --serve", "/etc/default/solnika"})
    EXPECT_NE(description.find(says), std::string::npos) << says << "\n" << description;

  // What the binary links, found by dpkg-shlibdeps, with versions: the C++
  // run time among them, shared.
  const std::string depends = field("Depends");
  for (const char* lib : {"libc6 (>= ", "libncursesw6 (>= ", "libstdc++6 (>= ", "libsqlite3-0 (>= "})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  // The QR encoder is opened when --serve prints its address, and needed.
  EXPECT_NE(depends.find("libqrencode4"), std::string::npos) << depends;
  // SDL2 is opened at run time and only recommended.
  EXPECT_EQ(depends.find("sdl"), std::string::npos) << depends;
  EXPECT_EQ(package_names(field("Recommends")), std::vector<std::string>{"libsdl2-2.0-0"});
}

TEST_F(Package, HoldsTheInstalledFilesOnly) {
  cmdtest::Result r = run({"dpkg-deb", "--contents", deb_});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files;
  for (const std::string& line : lines_of(r.out)) {
    if (line.empty() || line[0] == 'd') continue;  // folders
    files.push_back(line.substr(line.find("./")));
  }
  std::vector<std::string> want = {"./etc/default/solnika",
                                   "./usr/bin/solnika",
                                   "./" + kUnit,
                                   "./usr/share/applications/" + kAppId + ".desktop",
                                   "./usr/share/doc/solnika/changelog.gz",
                                   "./usr/share/doc/solnika/copyright",
                                   "./usr/share/doc/solnika/examples/nginx/solnika.conf",
                                   "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                                   "./usr/share/lintian/overrides/solnika",
                                   "./usr/share/man/ja/man1/solnika.1.gz",
                                   "./usr/share/man/man1/solnika.1.gz",
                                   "./usr/share/metainfo/" + kAppId + ".metainfo.xml"};
  EXPECT_EQ(files, want) << r.out;

  // The settings are the administrator's: a conffile, kept on upgrade.
  cmdtest::ScratchDir control;
  r = run({"dpkg-deb", "--control", deb_, control.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cmdtest::read_file(control.path() + "/conffiles"), "/etc/default/solnika\n");
}

// The licence and the changelog where Debian looks for them, and the
// changelog's version the package's.
TEST_F(Package, CarriesItsLicenceAndChangelog) {
  const std::string copyright = cmdtest::read_file(in_package("usr/share/doc/solnika/copyright"));
  for (const char* says : {"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n",
                           "Files: *\n", "Copyright: 2026 the solnika developers\n", "License: Expat\n",
                           "Permission is hereby granted, free of charge"})
    EXPECT_NE(copyright.find(says), std::string::npos) << says << "\n" << copyright;
  const std::string licence = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/LICENSE");
  EXPECT_NE(licence.find("Copyright (c) 2026 the solnika developers"), std::string::npos) << licence;

  const std::string changelog = in_package("usr/share/doc/solnika/changelog.gz");
  EXPECT_EQ(cmdtest::read_file(changelog).substr(0, 2), "\x1f\x8b");
  cmdtest::Result r = run({"sh", "-c", "zcat \"$0\" | dpkg-parsechangelog -l - -S Version", changelog});
  EXPECT_EQ(r.out, std::string(SOLNIKA_VERSION) + "\n") << r.err;
}

// Everything lintian reports, with the pedantic and informational tags; the
// package's own override says why it ships no init.d script.
TEST_F(Package, LintianFindsNothing) {
  std::vector<std::string> argv = {"lintian", "--pedantic", "-E", "-I", "--color=never", deb_};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.status, 0) << describe(argv, r);
  EXPECT_EQ(r.out, "") << describe(argv, r);
}

// Packed again later, the package is the same file: every time stamp in it
// is the changelog's.
TEST_F(Package, IsTheSameByteForByteWhenPackedAgain) {
  std::this_thread::sleep_for(1100ms);  // so that a time stamp of now would differ
  cmdtest::ScratchDir again;
  std::vector<std::string> argv = {
      CPACK_COMMAND, "-G",        "DEB", "--config", std::string(SOLNIKA_PACKAGE_DIR) + "/CPackConfig.cmake",
      "-B",          again.path()};
  cmdtest::Result r = run(argv);
  ASSERT_EQ(r.status, 0) << describe(argv, r);
  const std::string second = again.path() + "/" + fs::path(deb_).filename().string();
  ASSERT_TRUE(cmdtest::file_exists(second)) << describe(argv, r);
  EXPECT_TRUE(cmdtest::read_file(second) == cmdtest::read_file(deb_)) << "packed twice, two different files";

  r = run({"dpkg-deb", "--contents", deb_});
  for (const std::string& line : lines_of(r.out))
    EXPECT_NE(line.find(" 2026-12-24 12:00 "), std::string::npos) << "not the changelog's time: " << line;
}

// Built with Debian's hardening (a position-independent executable, the
// stack protector, fortified functions, read-only relocations bound at
// start), stripped of its symbols and of the compiler's banner, and linking
// the shared C++ run time rather than a copy of it.
TEST_F(Package, BinaryIsHardenedStrippedAndLinksTheSharedRuntime) {
  const std::string binary = in_package("usr/bin/solnika");
  cmdtest::Result dynamic = run({"readelf", "--dynamic", "--wide", binary});
  ASSERT_EQ(dynamic.status, 0) << dynamic.err;
  for (const char* entry : {"Shared library: [libstdc++.so.6]", "Shared library: [libncursesw.so.6]",
                            "BIND_NOW", "Flags: NOW PIE"})
    EXPECT_NE(dynamic.out.find(entry), std::string::npos) << entry << "\n" << dynamic.out;
  cmdtest::Result headers = run({"readelf", "--program-headers", "--wide", binary});
  EXPECT_NE(headers.out.find("GNU_RELRO"), std::string::npos) << headers.out;
  EXPECT_NE(headers.out.find("DYN (Position-Independent Executable file)"), std::string::npos) << headers.out;
  cmdtest::Result sections = run({"readelf", "--section-headers", "--wide", binary});
  for (const char* gone : {" .comment ", " .symtab ", " .debug_info "})
    EXPECT_EQ(sections.out.find(gone), std::string::npos) << gone << "\n" << sections.out;
  cmdtest::Result symbols = run({"readelf", "--dyn-syms", "--wide", binary});
  EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos);
  EXPECT_TRUE(std::regex_search(symbols.out, std::regex(R"(__\w+_chk@)"))) << "no fortified function";
  // No part of libstdc++ inside: its symbols are only ever taken from the
  // shared library (undefined here), never defined by the program.
  EXPECT_FALSE(
      std::regex_search(symbols.out, std::regex(R"(\b(FUNC|OBJECT)\s+\w+\s+\w+\s+[0-9]+\s+_ZNSt6locale)")))
      << symbols.out;

  cmdtest::Result version = run({binary, "--version"});
  EXPECT_EQ(version.out, std::string("solnika ") + SOLNIKA_VERSION + "\n") << version.err;
}

// The scratch root's dpkg database holds the host's entries of the packages
// the package depends on, so dpkg checks the dependencies for real; the
// files of those packages are the host's.
TEST_F(Package, InstallsIntoAScratchRootRunsAndIsRemovedCleanly) {
  cmdtest::ScratchDir root;
  const std::string admin = root.path() + "/var/lib/dpkg";
  for (const char* dir : {"info", "updates", "triggers"}) fs::create_directories(admin + "/" + dir);
  std::ofstream(admin + "/available").flush();
  {
    std::vector<std::string> argv = {"dpkg-query", "--status"};
    std::vector<std::string> deps = package_names(field("Depends"));
    argv.insert(argv.end(), deps.begin(), deps.end());
    cmdtest::Result r = run(argv);
    ASSERT_EQ(r.status, 0) << describe(argv, r);
    std::ofstream(admin + "/status") << r.out;
    // Their lists of files, empty: dpkg warns without them.
    for (const std::string& dep : deps) {
      cmdtest::Result name = run({"dpkg-query", "--show", "--showformat=${binary:Package}", dep});
      std::ofstream(admin + "/info/" + name.out + ".list").flush();
    }
  }
  const std::vector<std::string> dpkg = {"dpkg", "--root=" + root.path(),
                                         "--log=" + root.path() + "/dpkg.log", "--force-not-root"};
  auto with = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = dpkg;
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };

  std::vector<std::string> install = with({"--install", deb_});
  cmdtest::Result r = run(install);
  ASSERT_EQ(r.status, 0) << describe(install, r);
  EXPECT_EQ(r.err, "") << describe(install, r);
  r = run({"dpkg-query", "--admindir=" + admin, "--show", "--showformat=${Status} ${Version}", "solnika"});
  EXPECT_EQ(r.out, std::string("install ok installed ") + SOLNIKA_VERSION);
  EXPECT_TRUE(cmdtest::file_exists(root.path() + "/" + kSettings));
  EXPECT_TRUE(cmdtest::file_exists(root.path() + "/" + kUnit));

  const std::string binary = root.path() + "/usr/bin/solnika";
  r = run({binary, "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("solnika ") + SOLNIKA_VERSION + "\n");

  std::vector<std::string> purge = with({"--purge", "solnika"});
  r = run(purge);
  ASSERT_EQ(r.status, 0) << describe(purge, r);
  EXPECT_EQ(r.err, "") << describe(purge, r);
  r = run({"dpkg-query", "--admindir=" + admin, "--show", "solnika"});
  EXPECT_NE(r.status, 0) << "still known to dpkg: " << r.out;
  // Nothing of it left: no file, no folder outside dpkg's own, not even
  // the settings.
  for (const char* top : {"/usr", "/etc"}) {
    std::string left;
    for (const std::string& f : cmdtest::files_under(root.path() + top)) left += f + "\n";
    EXPECT_FALSE(fs::exists(root.path() + top)) << "left behind in " << top << ":\n" << left;
  }
  for (const std::string& f : cmdtest::files_under(admin + "/info"))
    EXPECT_EQ(f.find("solnika"), std::string::npos) << f;
}

// systemd checks the unit as it would load it: its keys, its command, the
// units it names. The folder of units beside the package's own gives it the
// host's targets to resolve against. Its sandbox leaves little exposed.
TEST_F(Package, ServiceUnitVerifies) {
  cmdtest::ScratchDir root;
  ASSERT_EQ(run({"cp", "-a", files_->path() + "/.", root.path()}).status, 0);
  const std::string units = root.path() + "/usr/lib/systemd/system";
  for (const fs::directory_entry& e : fs::directory_iterator("/lib/systemd/system")) {
    const std::string ext = e.path().extension().string();
    if ((ext == ".target" || ext == ".slice" || ext == ".socket") && e.is_regular_file())
      fs::copy_file(e.path(), units + "/" + e.path().filename().string(), fs::copy_options::skip_existing);
  }
  std::vector<std::string> verify = {"systemd-analyze", "verify", "--man=no", "--root=" + root.path(),
                                     "solnika-serve.service"};
  cmdtest::Result r = run(verify);
  EXPECT_EQ(r.status, 0) << describe(verify, r);
  EXPECT_EQ(r.out + r.err, "") << describe(verify, r);

  std::vector<std::string> security = {"systemd-analyze",       "security",       "--offline=yes",
                                       "--root=" + root.path(), "--threshold=20", "solnika-serve.service"};
  r = run(security);
  EXPECT_EQ(r.status, 0) << describe(security, r);
  std::smatch level;
  ASSERT_TRUE(std::regex_search(r.out, level, std::regex(R"(Overall exposure level for \S+: (\d+\.\d+))")))
      << describe(security, r);
  EXPECT_LE(std::stod(level[1]), 2.0) << describe(security, r);

  const std::string unit = cmdtest::read_file(root.path() + "/" + kUnit);
  for (const char* key : {"DynamicUser=yes", "ProtectSystem=strict", "NoNewPrivileges=yes", "PrivateTmp=yes",
                          "StateDirectory=solnika", "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX",
                          "EnvironmentFile=-/etc/default/solnika", "WantedBy=multi-user.target"})
    EXPECT_NE(unit.find("\n" + std::string(key) + "\n"), std::string::npos) << key << "\n" << unit;
}

// The settings file shows every option of --serve that --help lists.
TEST_F(Package, SettingsShowEveryOptionOfServe) {
  cmdtest::Result help = run({in_package("usr/bin/solnika"), "--help"});
  ASSERT_EQ(help.status, 0);
  std::set<std::string> options;
  const std::regex option(R"(^  (--[a-z][a-z-]+))");
  for (const std::string& line : lines_of(help.out)) {
    std::smatch m;
    if (std::regex_search(line, m, option)) options.insert(m[1]);
  }
  // The terminal's own marks and palette: the page has switches for them;
  // --report and --export-practice are commands of their own.
  for (const char* not_for_serve :
       {"--serve", "--help", "--version", "--marks", "--contrast", "--report", "--export-practice"})
    options.erase(not_for_serve);
  ASSERT_GE(options.size(), 6u) << help.out;
  const std::string settings = cmdtest::read_file(in_package(kSettings));
  for (const std::string& o : options) {
    EXPECT_NE(settings.find("#   " + o), std::string::npos) << o << " not described\n" << settings;
  }
  const std::regex example("#SOLNIKA_OPTIONS=\"([^\"]*)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(settings, m, example)) << settings;
  for (const std::string& o : options) EXPECT_NE(m[1].str().find(o), std::string::npos) << o;
}

// The words of an ExecStart= line, as systemd makes them: ${NAME} is one
// word, $NAME splits on blanks (none when empty).
std::vector<std::string> exec_words(const std::string& line, const std::map<std::string, std::string>& env) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    auto value = [&](const std::string& name) {
      auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    if (word.starts_with("${") && word.ends_with("}")) {
      words.push_back(value(word.substr(2, word.size() - 3)));
    } else if (word.starts_with("$")) {
      std::istringstream split(value(word.substr(1)));
      for (std::string w; split >> w;) words.push_back(w);
    } else {
      words.push_back(word);
    }
  }
  return words;
}

// NAME=VALUE lines of an environment file, a value in quotes without them.
void read_environment(const std::string& text, std::map<std::string, std::string>& env) {
  for (const std::string& line : lines_of(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    env[line.substr(0, eq)] = value;
  }
}

// The service's command run as systemd would run it, with its environment
// file: first as shipped (every line commented out: the defaults), then with
// its examples taken (every option set), on a free port. It serves, and
// SIGTERM, as systemctl stop sends, ends it cleanly.
TEST_F(Package, ServiceCommandRunsWithItsSettings) {
  const std::string unit = cmdtest::read_file(in_package(kUnit));
  std::map<std::string, std::string> env;
  std::string exec;
  for (const std::string& line : lines_of(unit)) {
    if (line.starts_with("Environment=")) read_environment(line.substr(12), env);
    if (line.starts_with("ExecStart=")) exec = line.substr(10);
  }
  ASSERT_NE(exec, "") << unit;
  std::string settings = cmdtest::read_file(in_package(kSettings));
  {
    std::map<std::string, std::string> shipped = env;
    read_environment(settings, shipped);
    EXPECT_EQ(shipped, env) << "the shipped settings change nothing";
    EXPECT_EQ(exec_words(exec, shipped),
              (std::vector<std::string>{"/usr/bin/solnika", "--serve", "127.0.0.1:8080"}));
  }
  // The examples taken, on a port of the system's choosing.
  settings = std::regex_replace(settings, std::regex("\n#SOLNIKA_"), "\nSOLNIKA_");
  settings =
      std::regex_replace(settings, std::regex("\nSOLNIKA_LISTEN=[^\n]*"), "\nSOLNIKA_LISTEN=127.0.0.1:0");
  // The record and the teacher's key in a scratch folder, not the
  // service's /var/lib/solnika.
  cmdtest::ScratchDir state;
  const std::string records = state.path() + "/records.db";
  settings = std::regex_replace(settings, std::regex("--records [^ \"]*"), "--records " + records);
  const std::string key_file = state.path() + "/teacher.key";
  settings = std::regex_replace(settings, std::regex("--teacher-key-file [^ \"]*"),
                                "--teacher-key-file " + key_file);
  read_environment(settings, env);
  std::vector<std::string> argv = exec_words(exec, env);
  ASSERT_GE(argv.size(), 3u);
  EXPECT_EQ(argv[0], "/usr/bin/solnika");
  argv[0] = in_package("usr/bin/solnika");
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--max-sessions"), argv.end()) << unit;

  ptytest::PtyTerminal term;
  term.start(argv);
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  std::smatch m;
  const std::string screen = term.screen_text();
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(open http://127\.0\.0\.1:(\d+)/ in a browser)")))
      << screen;
  const int port = std::stoi(m[1]);
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << "nothing listens on " << port;
  close(s);
  term.send_signal(SIGTERM);
  std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
  ASSERT_TRUE(st) << term.screen_text();
  EXPECT_TRUE(st->exited);
  EXPECT_EQ(st->code, 0) << term.screen_text();
  // The example keeps its record where it said, the owner's only.
  struct stat file {};
  ASSERT_EQ(::stat(records.c_str(), &file), 0) << term.screen_text();
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  // The example keeps the teacher's key where it said, the owner's only,
  // and shows it on the terminal.
  struct stat key {};
  ASSERT_EQ(::stat(key_file.c_str(), &key), 0) << term.screen_text();
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  std::string hex = cmdtest::read_file(key_file).substr(0, 32);
  EXPECT_NE(term.output().find("/teacher#" + hex), std::string::npos) << term.output();
}

}  // namespace
