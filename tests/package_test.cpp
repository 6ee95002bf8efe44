// The Debian package `make package` makes: CPack builds it, its control file
// has the dependencies dpkg-shlibdeps found and SDL2 only as a
// recommendation, it holds the installed files and nothing else, and dpkg
// installs it into a scratch root, where it runs, and removes it leaving
// nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/commands.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::describe;
using cmdtest::run;

const std::string kAppId = SOLNIKA_APP_ID;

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

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = std::make_unique<cmdtest::ScratchDir>();
    std::vector<std::string> argv = {
        CPACK_COMMAND, "-G",        "DEB", "--config", std::string(SOLNIKA_BUILD_DIR) + "/CPackConfig.cmake",
        "-B",          out_->path()};
    cmdtest::Result r = run(argv);
    log_ = describe(argv, r);
    for (const std::string& f : cmdtest::files_under(out_->path()))
      if (f.find('/') == std::string::npos && f.ends_with(".deb")) deb_ = out_->path() + "/" + f;
  }
  static void TearDownTestSuite() { out_.reset(); }
  void SetUp() override { ASSERT_FALSE(deb_.empty()) << "no package\n" << log_; }

  static std::string field(const std::string& name) {
    cmdtest::Result r = run({"dpkg-deb", "--field", deb_, name});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }

  static std::unique_ptr<cmdtest::ScratchDir> out_;
  static std::string deb_, log_;
};
std::unique_ptr<cmdtest::ScratchDir> Package::out_;
std::string Package::deb_, Package::log_;

TEST_F(Package, ControlFileHasTheComputedDependencies) {
  EXPECT_EQ(fs::path(deb_).filename().string().rfind(std::string("solnika_") + SOLNIKA_VERSION + "_", 0), 0u)
      << deb_;
  EXPECT_EQ(field("Package"), "solnika");
  EXPECT_EQ(field("Version"), SOLNIKA_VERSION);
  cmdtest::Result arch = run({"dpkg", "--print-architecture"});
  EXPECT_EQ(field("Architecture") + "\n", arch.out);
  EXPECT_NE(field("Maintainer"), "");
  EXPECT_NE(field("Description"), "");

  // What the binary links, found by dpkg-shlibdeps, with versions.
  const std::string depends = field("Depends");
  for (const char* lib : {"libc6 (>= ", "libncursesw6 (>= "})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  // SDL2 is opened at run time and only recommended.
  EXPECT_EQ(depends.find("sdl"), std::string::npos) << depends;
  EXPECT_EQ(package_names(field("Recommends")), std::vector<std::string>{"libsdl2-2.0-0"});
}

TEST_F(Package, HoldsTheInstalledFilesOnly) {
  cmdtest::Result r = run({"dpkg-deb", "--contents", deb_});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == 'd') continue;  // folders
    std::string path = line.substr(line.find("./"));
    files.push_back(path);
    EXPECT_EQ(path.rfind("./usr/", 0), 0u) << path;
  }
  std::vector<std::string> want = {"./usr/bin/solnika",
                                   "./usr/share/applications/" + kAppId + ".desktop",
                                   "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                                   "./usr/share/man/ja/man6/solnika.6.gz",
                                   "./usr/share/man/man6/solnika.6.gz",
                                   "./usr/share/metainfo/" + kAppId + ".metainfo.xml"};
  EXPECT_EQ(files, want) << r.out;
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
  // Nothing of it left: no file, no folder outside dpkg's own.
  std::string left;
  for (const std::string& f : cmdtest::files_under(root.path() + "/usr")) left += f + "\n";
  EXPECT_FALSE(fs::exists(root.path() + "/usr")) << "left behind:\n" << left;
  for (const std::string& f : cmdtest::files_under(admin + "/info"))
    EXPECT_EQ(f.find("solnika"), std::string::npos) << f;
}

}  // namespace
