// `cmake --install` into a scratch prefix: each file in its standard place,
// the desktop entry and the metainfo valid for their validators, the man
// pages rendering without a warning, and all of them naming the version the
// binary reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "tests/support/commands.h"
#include "tests/support/named_words.h"

namespace {

using cmdtest::describe;
using cmdtest::run;

// Installs the build once into a scratch folder, then checks the result by reading the files and
// by running readelf, desktop-file-validate, appstreamcli and man on them. The fixture keeps the
// prefix, the log and the outcome of that one run in static members, and the tests reach the files
// through `at`. They only read the tree, so their order does not matter. The application id here
// goes into the file names as well as the expected contents, so both are held to one value.
const std::string kAppId = SOLNIKA_APP_ID;
// Relative to the prefix, as are the two paths below. They are built from kAppId when the program
// starts, in the order written, so kAppId has to stay above them.
const std::string kDesktop = "share/applications/" + kAppId + ".desktop";
const std::string kMetainfo = "share/metainfo/" + kAppId + ".metainfo.xml";
const std::string kIcon = "share/icons/hicolor/scalable/apps/" + kAppId + ".svg";

class Installed : public ::testing::Test {
 protected:
  // One installation for the whole suite.
  static void SetUpTestSuite() {
    // Held by pointer so that the folder object is made here and destroyed in TearDownTestSuite,
    // not when the program ends.
    root_ = std::make_unique<cmdtest::ScratchDir>();
    prefix_ = root_->path() + "/usr";
    std::vector<std::string> argv = {CMAKE_COMMAND, "--install", SOLNIKA_BUILD_DIR, "--prefix", prefix_};
    cmdtest::Result r = run(argv);
    // Kept as text because the result is judged later, in SetUp, where `r` no longer exists.
    install_log_ = describe(argv, r);
    installed_ = r.status == 0;
  }
  static void TearDownTestSuite() { root_.reset(); }
  // Runs before each test, so a failed installation stops every one of them here with the log,
  // before they look for files that were never written.
  void SetUp() override { ASSERT_TRUE(installed_) << install_log_; }

  static std::string at(const std::string& relative) { return prefix_ + "/" + relative; }

  // GoogleTest makes a new fixture object for each test, so what the whole suite shares has to be
  // static.
  static std::unique_ptr<cmdtest::ScratchDir> root_;
  static std::string prefix_, install_log_;
  static bool installed_;
};
std::unique_ptr<cmdtest::ScratchDir> Installed::root_;
std::string Installed::prefix_, Installed::install_log_;
bool Installed::installed_ = false;

TEST_F(Installed, EachFileInItsStandardPlace) {
  const std::vector<std::string> want = {"bin/solnika",
                                         "etc/default/solnika",
                                         "lib/systemd/system/solnika-serve.service",
                                         "lib/systemd/system/solnika-serve@.service",
                                         kDesktop,
                                         "share/doc/solnika/PRIVACY.md",
                                         "share/doc/solnika/changelog.gz",
                                         "share/doc/solnika/copyright",
                                         "share/doc/solnika/examples/nginx/CERTIFICATES.md",
                                         "share/doc/solnika/examples/nginx/solnika-tls.conf",
                                         "share/doc/solnika/examples/nginx/solnika.conf",
                                         kIcon,
                                         "share/lintian/overrides/solnika",
                                         kMetainfo,
                                         "share/man/ja/man1/solnika.1.gz",
                                         "share/man/man1/solnika.1.gz"};
  std::vector<std::string> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(cmdtest::files_under(prefix_), sorted);
  EXPECT_TRUE(cmdtest::is_executable(at("bin/solnika")));

  std::vector<std::string> argv = {at("bin/solnika"), "--version"};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.out, std::string("solnika ") + SOLNIKA_VERSION + "\n") << describe(argv, r);
}

// Stripped as it is installed: no symbols, no debugging sections, no
// compiler banner; the build's own binary keeps them.
TEST_F(Installed, BinaryIsStripped) {
  // --wide keeps each section on one line with its name in full. The blanks around the names
  // searched for below make them match whole names only.
  cmdtest::Result installed = run({"readelf", "--section-headers", "--wide", at("bin/solnika")});
  ASSERT_EQ(installed.status, 0) << installed.err;
  for (const char* gone : {" .comment ", " .symtab ", " .debug_info "})
    EXPECT_EQ(installed.out.find(gone), std::string::npos) << gone << "\n" << installed.out;
  // The counter-check: the same search finds .symtab in the build's binary, so its absence above
  // is not just a matter of how readelf prints.
  cmdtest::Result built = run({"readelf", "--section-headers", "--wide", SOLNIKA_BINARY});
  EXPECT_NE(built.out.find(" .symtab "), std::string::npos) << built.out;
}

// The metainfo names the licence the LICENSE file grants.
TEST_F(Installed, MetainfoAndLicenceAgree) {
  const std::string licence = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/LICENSE");
  EXPECT_EQ(licence.rfind("MIT License\n\nCopyright (c) 2026 the solnika developers\n", 0), 0u) << licence;
  EXPECT_NE(cmdtest::read_file(at(kMetainfo)).find("<project_license>MIT</project_license>"),
            std::string::npos);
}

TEST_F(Installed, DesktopEntryIsValidAndRunsInATerminal) {
  std::vector<std::string> argv = {"desktop-file-validate", at(kDesktop)};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.status, 0) << describe(argv, r);
  // The validator can print warnings and still end with status 0, so any output on either stream
  // fails too.
  EXPECT_EQ(r.out + r.err, "") << describe(argv, r);

  const std::string entry = cmdtest::read_file(at(kDesktop));
  // The newline put before and after each entry demands the whole line: "Name=Solnika" is not
  // satisfied by a longer name that starts the same way.
  for (const std::string& line : std::vector<std::string>{"Type=Application", "Exec=solnika", "Terminal=true",
                                                          "Categories=Education;Math;", "Name=Solnika",
                                                          "Name[ja]=ソルニカ", "Icon=" + kAppId})
    EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << line << "\n" << entry;
  // The comments need only be there, in both languages; their wording is free to change.
  for (const char* key : {"\nComment=", "\nComment[ja]="})
    EXPECT_NE(entry.find(key), std::string::npos) << key << "\n" << entry;
  EXPECT_TRUE(cmdtest::file_exists(at(kIcon)));
}

TEST_F(Installed, MetainfoIsValidAndNamesTheRelease) {
  // --no-net keeps the check off the network, so the result does not depend on a connection, and
  // --pedantic adds the smallest remarks.
  std::vector<std::string> argv = {"appstreamcli", "validate", "--no-net", "--pedantic", at(kMetainfo)};
  cmdtest::Result r = run(argv);
  EXPECT_EQ(r.status, 0) << describe(argv, r);
  // Not even a hint: pedantic notes are printed as "P:", infos as "I:".
  for (const char* mark : {"E:", "W:", "I:", "P:"})
    EXPECT_EQ(r.out.find(mark), std::string::npos) << describe(argv, r);

  const std::string xml = cmdtest::read_file(at(kMetainfo));
  EXPECT_NE(xml.find("<id>" + kAppId + "</id>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
            std::string::npos)
      << xml;
  // The search stops after the version's closing quote, so further attributes may follow in the
  // tag.
  EXPECT_NE(xml.find(std::string("<release version=\"") + SOLNIKA_VERSION + "\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<binary>solnika</binary>"), std::string::npos) << xml;
}

// Holds what differs between the two languages; the loop below adds the strings that both pages
// must show.
struct ManCase {
  const char* page;
  std::vector<std::string> says;  // besides the options, the keys, the version and SDL_AUDIODRIVER
};

// Rendered as man shows it at 80 columns, with every warning groff can give.
TEST_F(Installed, ManPagesRenderWithoutWarnings) {
  const std::vector<ManCase> pages = {
      {"share/man/man1/solnika.1.gz",
       {"NAME", "SYNOPSIS", "KEYS", "SOUND", "TERMINAL", "no terminal bell", "message box", "Escape",
        "SERVING A CLASSROOM", "solnika-serve", "/etc/default/solnika", "nginx", "RECORDS", "0600", "LICENCE",
        "MIT"}},
      {"share/man/ja/man1/solnika.1.gz",
       {"名前", "書式", "キー", "音", "端末", "ベル", "メッセージボックス", "Escape", "教室", "solnika-serve",
        "/etc/default/solnika", "nginx", "記録", "0600", "ライセンス", "MIT"}},
  };
  for (const ManCase& m : pages) {
    const std::string page = at(m.page);
    // The bytes 1f 8b open every gzip file.
    EXPECT_EQ(cmdtest::read_file(page).substr(0, 2), "\x1f\x8b") << m.page << " is not compressed with gzip";
    std::vector<std::string> argv = {"man", "--warnings", "-l", page};
    // The UTF-8 locale lets words such as 出題 come out as characters, and the fixed width makes the
    // lines break in the same places on every machine.
    cmdtest::Result r = run(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}});
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    EXPECT_EQ(r.err, "") << describe(argv, r);
    // A copy, because the table is const and the common strings are added for each page.
    std::vector<std::string> says = m.says;
    // Every button's access letter with what it presses, and --serve with
    // a port alone.
    for (const char* s :
         {"SOLNIKA(1)",   "--mute",        "--help",         "--version",      "SDL_AUDIODRIVER",
          "Tab",          "Shift-Tab",     "Alt+X",          "Enter",          "Space",
          "Ctrl+L",       "Alt+A",         "出題",           "Alt+C",          "展開",
          "Alt+U",        "Alt+T",         "Alt+B",          "Alt+D",          "Alt+P",
          "Alt+M",        "--serve 8080",  "--max-sessions", "--idle-timeout", "--handshake-timeout",
          "--max-events", "--max-message", "--records",      "--report"})
      says.push_back(s);
    says.push_back(std::string("solnika ") + SOLNIKA_VERSION);
    // Looks in the rendered text, where a line break inside a phrase such as "no terminal bell"
    // would keep it from being found.
    for (const std::string& s : says)
      EXPECT_NE(r.out.find(s), std::string::npos) << m.page << ": " << s << "\n" << r.out;
  }
}

std::string rendered(const std::string& page) {
  return cmdtest::run({"man", "-l", page}, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}})
      .out;
}

// Whether `c` (a code point) is written without spaces around it in Japanese:
// kana, kanji, full-width forms and the Japanese punctuation.
bool japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The Japanese page says everything the English one does, as Japanese is
// written: every option and variable of the English page, no blank between
// two Japanese words (but the one after a list's tag), no sentences run
// together.
TEST_F(Installed, TheJapaneseManPageIsCompleteAndWrittenAsJapanese) {
  const std::string en = rendered(at("share/man/man1/solnika.1.gz"));
  const std::string ja = rendered(at("share/man/ja/man1/solnika.1.gz"));
  ASSERT_FALSE(en.empty());
  ASSERT_FALSE(ja.empty());
  std::multiset<std::string> named = textcheck::options_in(en);
  named.merge(textcheck::capital_words_in(en, 4));
  named.merge(textcheck::paths_in(en));
  // The English page's own headings are not names.
  const std::set<std::string> headings = {
      "NAME",    "SYNOPSIS",  "DESCRIPTION", "OPTIONS",     "KEYS",    "BUTTONS", "SOUND",  "TERMINAL",
      "SERVING", "CLASSROOM", "RECORDS",     "ENVIRONMENT", "FILES",   "EXIT",    "STATUS", "LICENCE",
      "ALSO",    "SOLNIKA",   "USER",        "CLASSES",     "TEACHER", "PAGE"};
  for (const std::string& n : named) {
    if (headings.count(n)) continue;
    EXPECT_NE(ja.find(n), std::string::npos) << "the Japanese page lacks " << n;
  }
  std::istringstream lines(ja);
  for (std::string line; std::getline(lines, line);) {
    std::u32string text = rt::utf8_decode(line);
    std::size_t start = text.find_first_not_of(U' ');
    if (start == std::u32string::npos) continue;
    std::size_t tag_end = text.find(U' ', start);
    for (std::size_t i = start + 1; i + 1 < text.size(); ++i) {
      if (text[i] != U' ' || i == tag_end) continue;
      EXPECT_FALSE(japanese(text[i - 1]) && japanese(text[i + 1])) << "a stray blank: " << line;
    }
  }
  // "developers.MIT": two sentences with no blank between.
  for (std::size_t i = 1; i + 1 < ja.size(); ++i)
    EXPECT_FALSE(ja[i] == '.' && ja[i - 1] >= 'a' && ja[i - 1] <= 'z' && ja[i + 1] >= 'A' && ja[i + 1] <= 'Z')
        << "run together: " << ja.substr(i - 1 < 20 ? 0 : i - 20, 40);
}

}  // namespace
