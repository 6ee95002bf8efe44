// The Debian package as `make package` builds it (the fixtures PackageBuild
// and PackageBuildGroupUmask build it apart with dpkg-buildpackage, without
// the tests, under two umasks): its control file has the dependencies
// dpkg-shlibdeps found and SDL2 only as a recommendation, it holds the
// installed files and nothing else, lintian finds nothing, both builds are
// the same byte for byte, its binary is hardened and stripped, dpkg
// installs, upgrades, removes and purges it in a scratch root with its
// maintainer scripts telling systemd what they should, and leaves nothing
// behind; its service units verify, their command runs with the settings
// file, and under the unit's own restrictions serves the page at the
// machine's address; --teacher-url shows the teacher's addresses to root.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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
const std::string kUnits = "lib/systemd/system/";
const std::string kUnit = kUnits + "solnika-serve.service";
const std::string kTemplate = kUnits + "solnika-serve@.service";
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

// The .deb a package build left in `dir`, "" when there is none.
std::string package_in(const std::string& dir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".deb") return e.path().string();
  return "";
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    deb_ = package_in(SOLNIKA_PACKAGE_DIR);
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
  for (const char* lib :
       {"libc6 (>= ", "libncursesw6 (>= ", "libstdc++6 (>= ", "libsqlite3-0 (>= ", "libssl3 (>= "})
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
                                   "./" + kUnit,
                                   "./" + kTemplate,
                                   "./usr/bin/solnika",
                                   "./usr/share/applications/" + kAppId + ".desktop",
                                   "./usr/share/doc/solnika/PRIVACY.md.gz",  // compressed by dh_compress
                                   "./usr/share/doc/solnika/changelog.gz",
                                   "./usr/share/doc/solnika/copyright",
                                   "./usr/share/doc/solnika/examples/nginx/CERTIFICATES.md",
                                   "./usr/share/doc/solnika/examples/nginx/solnika-tls.conf",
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
  // And the scripts that tell systemd of the package's comings and goings.
  for (const char* script : {"postinst", "prerm", "postrm"})
    EXPECT_TRUE(cmdtest::is_executable(control.path() + "/" + script)) << script;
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

// Built again later under a umask that lets the group write, the package
// is the same file: every time stamp in it is the changelog's, every mode
// the package's own.
TEST_F(Package, IsTheSameByteForByteUnderAnyUmask) {
  const std::string other = std::string(SOLNIKA_PACKAGE_DIR) + "-0002";
  const std::string again = package_in(other);
  ASSERT_FALSE(again.empty()) << "no package in " << other << " (the test PackageBuildGroupUmask makes it)";
  EXPECT_EQ(fs::path(again).filename(), fs::path(deb_).filename());
  EXPECT_TRUE(cmdtest::read_file(again) == cmdtest::read_file(deb_))
      << "built under umask 022 and 0002, two different files:\n"
      << run({"dpkg-deb", "--contents", again}).out;

  cmdtest::Result r = run({"dpkg-deb", "--contents", deb_});
  for (const std::string& line : lines_of(r.out)) {
    EXPECT_NE(line.find(" 2026-12-24 12:00 "), std::string::npos) << "not the changelog's time: " << line;
    if (line.starts_with("d")) {
      EXPECT_TRUE(line.starts_with("drwxr-xr-x root/root")) << line;
    }
  }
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

  // devscripts' check of all of it, control-flow and stack clash
  // protection among them.
  std::vector<std::string> check = {"hardening-check", binary};
  cmdtest::Result checked = run(check);
  EXPECT_EQ(checked.status, 0) << describe(check, checked);
  for (const char* feature : {"Control flow integrity: yes", "Fortify Source functions: yes"})
    EXPECT_NE(checked.out.find(feature), std::string::npos) << feature << "\n" << checked.out;
  // Stack clash probes show only in a function with a frame of more than a
  // page, which the program may not have: not found is not a failure.
  EXPECT_EQ(checked.out.find("Stack clash protection: no"), std::string::npos) << checked.out;
}

// A scratch root for dpkg, which runs the maintainer scripts chrooted
// into it: the dpkg database holds the host's entries of the packages the
// package depends on, so dpkg checks the dependencies for real (their
// files are the host's); a shell and rm for the scripts; systemd seen
// running (/run/systemd/system); and in place of systemctl,
// deb-systemd-invoke and deb-systemd-helper stubs that write each call
// into /calls.
class ScratchRoot {
 public:
  explicit ScratchRoot(const std::vector<std::string>& depends) {
    for (const char* dir : {"info", "updates", "triggers"}) fs::create_directories(admin() + "/" + dir);
    std::ofstream(admin() + "/available").flush();
    std::vector<std::string> argv = {"dpkg-query", "--status"};
    argv.insert(argv.end(), depends.begin(), depends.end());
    cmdtest::Result r = run(argv);
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    std::ofstream(admin() + "/status") << r.out;
    // Their lists of files, empty: dpkg warns without them.
    for (const std::string& dep : depends) {
      cmdtest::Result name = run({"dpkg-query", "--show", "--showformat=${binary:Package}", dep});
      std::ofstream(admin() + "/info/" + name.out + ".list").flush();
    }
    // dash and rm with the libraries they load, at the paths they load them from.
    for (const char* program : {"/bin/sh", "/bin/rm"}) {
      copy_in(fs::canonical(program), program);
      cmdtest::Result libs = run({"ldd", fs::canonical(program).string()});
      for (const std::string& line : lines_of(libs.out)) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex(R"((?:=> )?(/\S+) \(0x)")))
          copy_in(fs::canonical(m[1].str()), m[1]);
      }
    }
    fs::create_directories(path() + "/run/systemd/system");
    // Where the scripts send what they do not show.
    fs::create_directories(path() + "/dev");
    EXPECT_EQ(mknod((path() + "/dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
        << std::strerror(errno);
    brought_.insert("/dev/null");
    for (const char* stub :
         {"/bin/systemctl", "/usr/bin/deb-systemd-invoke", "/usr/bin/deb-systemd-helper"}) {
      stubs_.insert(stub);
      fs::create_directories(fs::path(path() + stub).parent_path());
      // deb-systemd-helper knows of no unit enabled before.
      std::ofstream(path() + stub) << "#!/bin/sh\necho \"${0##*/} $*\" >> /calls\n"
                                   << "case \"$*\" in *was-enabled*|debian-installed*) exit 1 ;; esac\n";
      fs::permissions(path() + stub, fs::perms(0755));
    }
  }
  const std::string& path() const { return root_.path(); }
  std::string admin() const { return path() + "/var/lib/dpkg"; }
  // What dpkg does with `args` in the root.
  cmdtest::Result dpkg(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"dpkg", "--root=" + path(), "--log=" + path() + "/dpkg.log"};
    argv.insert(argv.end(), args.begin(), args.end());
    cmdtest::Result r = run(argv);
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    // dpkg keeps a folder of the package that still holds what this root
    // brought (the shell, the stubs) and says so: that alone is expected.
    std::string said;
    for (const std::string& line : lines_of(r.err)) {
      std::smatch m;
      if (!std::regex_search(line, m, std::regex("directory '(.*)' not empty so not removed$")) ||
          !holds_what_it_brought(m[1]))
        said += line + "\n";
    }
    EXPECT_EQ(said, "") << describe(argv, r);
    return r;
  }
  // The calls the stubs saw since the last look.
  std::vector<std::string> calls() {
    std::vector<std::string> all = lines_of(cmdtest::read_file(path() + "/calls"));
    std::vector<std::string> recent(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return recent;
  }
  // Whether folder `dir` holds something this root brought.
  bool holds_what_it_brought(const std::string& dir) const {
    for (const std::set<std::string>* files : {&stubs_, &brought_})
      for (const std::string& f : *files)
        if (f.starts_with(dir + "/")) return true;
    return false;
  }
  // Files under `top` other than the ones this root brought.
  std::vector<std::string> left_in(const std::string& top) const {
    std::vector<std::string> left;
    for (const std::string& f : cmdtest::files_under(path() + top))
      if (!stubs_.count(top + "/" + f) && !brought_.count(top + "/" + f)) left.push_back(top + "/" + f);
    return left;
  }

 private:
  void copy_in(const fs::path& from, const std::string& at) {
    fs::create_directories(fs::path(path() + at).parent_path());
    fs::copy_file(from, path() + at, fs::copy_options::skip_existing);
    brought_.insert(at);
  }
  cmdtest::ScratchDir root_;
  std::set<std::string> stubs_, brought_;
  std::size_t seen_ = 0;
};

// The package, its version `version` instead: the same files and scripts.
std::string with_version(const std::string& deb, const std::string& version, const std::string& dir) {
  const std::string tree = dir + "/tree";
  EXPECT_EQ(run({"dpkg-deb", "--raw-extract", deb, tree}).status, 0);
  const std::string control = tree + "/DEBIAN/control";
  std::string text = std::regex_replace(cmdtest::read_file(control), std::regex("\nVersion: [^\n]*"),
                                        "\nVersion: " + version);
  std::ofstream(control) << text;
  const std::string out = dir + "/solnika_" + version + ".deb";
  cmdtest::Result r = run({"dpkg-deb", "--root-owner-group", "--build", tree, out});
  EXPECT_EQ(r.status, 0) << r.err;
  return out;
}

// Installed, the service stays off (only systemd's view of the units is
// reloaded); upgraded, systemd reloads and what runs restarts on the new
// binary, with the state folder (the record, the teacher's key) and the
// administrator's settings kept; removed, the service and its instances
// stop first and the state is still kept; purged, nothing is left: not the
// settings, not the state folder systemd made for the dynamic user.
TEST_F(Package, InstallsUpgradesAndPurgesTellingSystemd) {
  ScratchRoot root(package_names(field("Depends")));
  const std::string& r = root.path();
  root.dpkg({"--install", deb_});
  cmdtest::Result st = run(
      {"dpkg-query", "--admindir=" + root.admin(), "--show", "--showformat=${Status} ${Version}", "solnika"});
  EXPECT_EQ(st.out, std::string("install ok installed ") + SOLNIKA_VERSION);
  EXPECT_TRUE(cmdtest::file_exists(r + "/" + kSettings));
  EXPECT_TRUE(cmdtest::file_exists(r + "/" + kUnit));
  cmdtest::Result version = run({r + "/usr/bin/solnika", "--version"});
  EXPECT_EQ(version.out, std::string("solnika ") + SOLNIKA_VERSION + "\n");
  EXPECT_EQ(root.calls(),
            (std::vector<std::string>{"deb-systemd-helper debian-installed solnika-serve.service",
                                      "deb-systemd-helper update-state solnika-serve.service",
                                      "systemctl --system daemon-reload"}));

  // What the service keeps, as systemd keeps it for a dynamic user, and
  // the administrator's own settings.
  fs::create_directories(r + "/var/lib/private/solnika");
  std::ofstream(r + "/var/lib/private/solnika/teacher.key") << "0123456789abcdef0123456789abcdef\n";
  std::ofstream(r + "/var/lib/private/solnika/records.db") << "pupils";
  fs::create_directory_symlink("private/solnika", r + "/var/lib/solnika");
  std::ofstream(r + "/" + kSettings, std::ios::app) << "SOLNIKA_LISTEN=0.0.0.0:8080\n";

  cmdtest::ScratchDir newer;
  root.dpkg({"--force-confold", "--install",
             with_version(deb_, std::string(SOLNIKA_VERSION) + ".1", newer.path())});
  st = run({"dpkg-query", "--admindir=" + root.admin(), "--show", "--showformat=${Version}", "solnika"});
  EXPECT_EQ(st.out, std::string(SOLNIKA_VERSION) + ".1");
  EXPECT_EQ(root.calls(),
            (std::vector<std::string>{"deb-systemd-helper debian-installed solnika-serve.service",
                                      "deb-systemd-helper update-state solnika-serve.service",
                                      "systemctl --system daemon-reload",
                                      "deb-systemd-invoke try-restart solnika-serve.service",
                                      "deb-systemd-invoke try-restart solnika-serve@*.service"}));
  EXPECT_EQ(cmdtest::read_file(r + "/var/lib/solnika/records.db"), "pupils");
  EXPECT_NE(cmdtest::read_file(r + "/" + kSettings).find("\nSOLNIKA_LISTEN=0.0.0.0:8080\n"),
            std::string::npos);

  root.dpkg({"--remove", "solnika"});
  EXPECT_EQ(root.calls(),
            (std::vector<std::string>{"deb-systemd-invoke stop solnika-serve.service solnika-serve@*.service",
                                      "systemctl --system daemon-reload"}));
  EXPECT_FALSE(fs::exists(r + "/usr/bin/solnika"));
  EXPECT_EQ(cmdtest::read_file(r + "/var/lib/solnika/teacher.key").size(), 33u) << "removed, not purged";

  root.dpkg({"--purge", "solnika"});
  EXPECT_EQ(root.calls(), (std::vector<std::string>{"deb-systemd-helper purge solnika-serve.service"}));
  cmdtest::Result known = run({"dpkg-query", "--admindir=" + root.admin(), "--show", "solnika"});
  EXPECT_NE(known.status, 0) << "still known to dpkg: " << known.out;
  EXPECT_FALSE(fs::exists(r + "/etc")) << "the settings left behind";
  for (const char* top : {"/usr", "/lib", "/var/lib/private"})
    EXPECT_EQ(root.left_in(top), std::vector<std::string>{}) << "left behind in " << top;
  EXPECT_FALSE(fs::exists(fs::symlink_status(r + "/var/lib/solnika")));
  for (const std::string& f : cmdtest::files_under(root.admin() + "/info"))
    EXPECT_EQ(f.find("solnika"), std::string::npos) << f;
}

// systemd checks the units as it would load them, the template as one of
// its instances: their keys, their command, the units they name. The
// folder of units beside the package's own gives it the host's targets to
// resolve against. Their sandbox leaves little exposed.
TEST_F(Package, ServiceUnitsVerify) {
  cmdtest::ScratchDir root;
  ASSERT_EQ(run({"cp", "-a", files_->path() + "/.", root.path()}).status, 0);
  const std::string units = root.path() + "/" + kUnits;
  for (const fs::directory_entry& e : fs::directory_iterator("/lib/systemd/system")) {
    const std::string ext = e.path().extension().string();
    if ((ext == ".target" || ext == ".slice" || ext == ".socket") && e.is_regular_file())
      fs::copy_file(e.path(), units + "/" + e.path().filename().string(), fs::copy_options::skip_existing);
  }
  for (const char* name : {"solnika-serve.service", "solnika-serve@8081.service"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> verify = {"systemd-analyze", "verify", "--man=no", "--root=" + root.path(),
                                       name};
    cmdtest::Result r = run(verify);
    EXPECT_EQ(r.status, 0) << describe(verify, r);
    EXPECT_EQ(r.out + r.err, "") << describe(verify, r);

    std::vector<std::string> security = {"systemd-analyze",       "security",       "--offline=yes",
                                         "--root=" + root.path(), "--threshold=20", name};
    r = run(security);
    EXPECT_EQ(r.status, 0) << describe(security, r);
    std::smatch level;
    ASSERT_TRUE(std::regex_search(r.out, level, std::regex(R"(Overall exposure level for \S+: (\d+\.\d+))")))
        << describe(security, r);
    EXPECT_LE(std::stod(level[1]), 2.0) << describe(security, r);
  }

  // Netlink for the machine's addresses, and no other family beside the
  // network's and local sockets.
  for (const std::string& file : {kUnit, kTemplate}) {
    const std::string unit = cmdtest::read_file(root.path() + "/" + file);
    for (const char* key :
         {"DynamicUser=yes", "User=solnika", "ProtectSystem=strict", "NoNewPrivileges=yes", "PrivateTmp=yes",
          "StateDirectory=solnika", "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX AF_NETLINK",
          "Environment=SOLNIKA_TEACHER_KEY_FILE=/var/lib/solnika/teacher.key", "WantedBy=multi-user.target"})
      EXPECT_NE(unit.find("\n" + std::string(key) + "\n"), std::string::npos) << key << "\n" << unit;
  }
  // Each instance of the template on the loopback port its name gives, with settings of its own.
  const std::string instance = cmdtest::read_file(root.path() + "/" + kTemplate);
  for (const char* key :
       {"EnvironmentFile=-/etc/default/solnika-%i", "Environment=SOLNIKA_LISTEN=127.0.0.1:%i"})
    EXPECT_NE(instance.find("\n" + std::string(key) + "\n"), std::string::npos) << key << "\n" << instance;
  EXPECT_NE(cmdtest::read_file(root.path() + "/" + kUnit).find("\nEnvironmentFile=-/etc/default/solnika\n"),
            std::string::npos);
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
  // --report, --backup, --export-practice and --teacher-url (with its
  // --class and --settings) are commands of their own.
  for (const char* not_for_serve :
       {"--serve", "--help", "--version", "--marks", "--contrast", "--report", "--backup",
        "--export-practice", "--teacher-url", "--class", "--settings"})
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
              (std::vector<std::string>{"/usr/bin/solnika", "--serve", "127.0.0.1:8080", "--teacher-key-file",
                                        "/var/lib/solnika/teacher.key"}));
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

// What comes back for GET `path` from ADDRESS:PORT, asked from inside the
// network namespace of process `pid` (on a thread of its own, which alone
// enters it).
std::string get_in_namespace_of(pid_t pid, const std::string& address, int port, const std::string& path) {
  std::string response;
  std::thread([&] {
    int ns = open(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) return;
    close(ns);
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
      std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + address + ":" + std::to_string(port) +
                            "\r\nConnection: close\r\n\r\n";
      if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        pollfd p{s, POLLIN, 0};
        while (poll(&p, 1, 5000) > 0) {
          ssize_t n = read(s, buf, sizeof buf);
          if (n <= 0) break;
          response.append(buf, static_cast<std::size_t>(n));
        }
      }
    }
    close(s);
  }).join();
  return response;
}

int status_of(const std::string& response) {
  std::smatch m;
  return std::regex_search(response, m, std::regex(R"(^HTTP/1\.1 (\d{3}))")) ? std::stoi(m[1]) : 0;
}

// The value of `key` in the unit's [Service] section.
std::string unit_value(const std::string& unit, const std::string& key) {
  for (const std::string& line : lines_of(unit))
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return "";
}

// The service's command as systemd runs it on every network of a machine
// (0.0.0.0:8080): in a network namespace whose one interface holds
// 192.0.2.10, under the unit's own restrictions as far as they go without
// systemd (its address families through a seccomp filter, a user of its
// own, its umask), with its state folder (its teacher's key) in a scratch
// folder that user owns. A pupil who opens the machine's address gets the
// page; the administrator, as root, gets the teacher's addresses there
// from --teacher-url, which shows another user nothing of the key.
TEST_F(Package, ServiceServesTheMachinesAddressUnderItsUnitsRestrictions) {
  const std::string unit = cmdtest::read_file(in_package(kUnit));
  ASSERT_EQ(unit_value(unit, "DynamicUser"), "yes") << unit;
  const std::string families = unit_value(unit, "RestrictAddressFamilies"), mask = unit_value(unit, "UMask");
  ASSERT_NE(families, "") << unit;
  ASSERT_NE(mask, "") << unit;
  std::map<std::string, std::string> env;
  for (const std::string& line : lines_of(unit))
    if (line.starts_with("Environment=")) read_environment(line.substr(12), env);
  const uid_t service_user = 61873;  // in systemd's range of dynamic users

  // The package's files, the state folder and the settings where that user reaches them.
  fs::permissions(files_->path(), fs::perms(0755));
  cmdtest::ScratchDir scratch;
  fs::permissions(scratch.path(), fs::perms(0755));
  const std::string state = scratch.path() + "/solnika";
  fs::create_directory(state);
  ASSERT_EQ(chown(state.c_str(), service_user, service_user), 0);
  fs::permissions(state, fs::perms(0700));
  const std::string settings_file = scratch.path() + "/settings";
  std::ofstream(settings_file) << cmdtest::read_file(in_package(kSettings)) << "SOLNIKA_LISTEN=0.0.0.0:8080\n"
                               << "SOLNIKA_TEACHER_KEY_FILE=" << state << "/teacher.key\n";
  read_environment(cmdtest::read_file(settings_file), env);
  std::vector<std::string> command = exec_words(unit_value(unit, "ExecStart"), env);
  ASSERT_EQ(command.at(0), "/usr/bin/solnika");
  const std::string binary = in_package("usr/bin/solnika");
  command[0] = binary;
  auto sandboxed = [&](const std::string& allowed) {
    std::vector<std::string> argv = {
        SOLNIKA_UNIT_SANDBOX,         "--families", allowed,         "--umask", mask, "--uid",
        std::to_string(service_user), "--address",  "192.0.2.10/24", "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  };

  ptytest::PtyTerminal term;
  term.start(sandboxed(families));
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  EXPECT_NE(term.output().find("http://192.0.2.10:8080/"), std::string::npos) << term.output();
  std::string page = get_in_namespace_of(term.pid(), "192.0.2.10", 8080, "/");
  EXPECT_EQ(status_of(page), 200) << page.substr(0, 400) << "\n" << term.output();

  // The key the service made, its own and no one else's.
  const std::string key_file = state + "/teacher.key";
  struct stat key_stat {};
  ASSERT_EQ(::stat(key_file.c_str(), &key_stat), 0) << term.output();
  EXPECT_EQ(key_stat.st_uid, service_user);
  EXPECT_EQ(key_stat.st_mode & 0777, 0600u);
  std::string key = cmdtest::read_file(key_file).substr(0, 32);

  const std::string in_its_network = "--net=/proc/" + std::to_string(term.pid()) + "/ns/net";
  for (const std::string& code : {std::string(), std::string("1-2")}) {
    SCOPED_TRACE(code);
    std::vector<std::string> argv = {"nsenter",       in_its_network, binary,
                                     "--teacher-url", "--settings",   settings_file};
    if (!code.empty()) argv.insert(argv.end(), {"--class", code});
    cmdtest::Result r = run(argv);
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    const std::string path = (code.empty() ? "/" : "/c/" + code + "/") + "teacher";
    EXPECT_NE(r.out.find("  http://192.0.2.10:8080" + path + "#" + key + "\n"), std::string::npos)
        << describe(argv, r);
    EXPECT_NE(r.out.find("  http://127.0.0.1:8080" + path + "#" + key + "\n"), std::string::npos)
        << describe(argv, r);
    EXPECT_NE(r.out.find(key_file), std::string::npos) << "where the key is";
    std::string teacher_page = get_in_namespace_of(term.pid(), "192.0.2.10", 8080, path);
    EXPECT_EQ(status_of(teacher_page), 200) << teacher_page.substr(0, 400);
  }
  std::vector<std::string> other = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    binary,    "--teacher-url", "--settings",    settings_file};
  cmdtest::Result refused = run(other);
  EXPECT_EQ(refused.status, 1) << describe(other, refused);
  EXPECT_EQ((refused.out + refused.err).find(key), std::string::npos) << describe(other, refused);
  EXPECT_NE(refused.err.find("only its owner and root"), std::string::npos) << describe(other, refused);

  term.send_signal(SIGTERM);
  std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
  ASSERT_TRUE(st) << term.screen_text();
  EXPECT_EQ(st->code, 0) << term.output();

  // Without netlink the server knows no address of its own, refuses the
  // page opened by one, and says so, naming the remedy.
  std::string without = std::regex_replace(families, std::regex(" ?AF_NETLINK"), "");
  ptytest::PtyTerminal blind;
  blind.start(sandboxed(without));
  ASSERT_TRUE(blind.wait_for_text("SIGTERM stops it", 5000ms)) << blind.screen_text();
  EXPECT_NE(blind.output().find("found no address of this machine"), std::string::npos) << blind.output();
  EXPECT_NE(blind.output().find("--allow-host"), std::string::npos) << blind.output();
  page = get_in_namespace_of(blind.pid(), "192.0.2.10", 8080, "/");
  EXPECT_EQ(status_of(page), 421) << page.substr(0, 400);
  blind.send_signal(SIGTERM);
  EXPECT_TRUE(blind.wait_exit(5000ms));
}

}  // namespace
