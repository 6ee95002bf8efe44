// The real binary speaks the language of the locale's messages to whoever
// runs it: --help, a bad argument, a listen error and the server's lines
// from its start to its stop, Japanese under a Japanese UTF-8 locale and
// English otherwise (also where the locale is not installed: only the
// variables count).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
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
using Env = std::vector<std::pair<std::string, std::string>>;

// One environment for the binary and the language its messages must then take. By the usual POSIX
// order LC_ALL wins over LC_MESSAGES and that over LANG, and an empty value counts as unset, so a
// row with LC_ALL empty leaves the choice to the other two.
struct Language {
  const char* what;
  Env env;
  bool japanese;
};

// The order matters: the help test takes row 3, LANG=C.UTF-8, as its English reference, so a new
// row goes at the end. Rows 1 and 4 test precedence in both directions, and the last one that a
// Japanese locale in another encoding than UTF-8 still gets English.
const Language kLanguages[] = {
    {"LANG=ja_JP.UTF-8", {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, true},
    {"LC_ALL=ja_JP.UTF-8 over LANG=C", {{"LANG", "C"}, {"LC_ALL", "ja_JP.UTF-8"}}, true},
    {"LC_MESSAGES=ja_JP.utf8", {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.utf8"}}, true},
    {"LANG=C.UTF-8", {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, false},
    {"LANG=ja_JP.UTF-8, LC_MESSAGES=C",
     {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", "C"}},
     false},
    {"LANG=ja_JP.eucJP", {{"LANG", "ja_JP.eucJP"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, false},
};

// The mask accepts a second byte from 0x80 to 0x83, so E3 80 xx, which holds marks such as 、 and
// 。, counts along with the kana. For の, E3 81 AE, 0x81 & 0xFC is 0x80 and the answer is true. Text
// of kanji alone does not count, so a Japanese line under test needs at least one kana or such a
// mark.
bool has_japanese(const std::string& s) {
  // Kana in UTF-8: E3 81-83 xx.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xE3 && (static_cast<unsigned char>(s[i + 1]) & 0xFC) == 0x80)
      return true;
  return false;
}

TEST(Messages, HelpInTheLanguageOfTheLocaleListsEveryOption) {
  const std::vector<std::string> argv = {SOLNIKA_BINARY, "--help"};
  const std::string english = run(argv, kLanguages[3].env).out;
  // Without this stop, output that is no help at all could leave the reference set empty, and the
  // comparisons below would then prove nothing.
  ASSERT_NE(english.find("usage: solnika"), std::string::npos) << english;
  const std::multiset<std::string> in_english = textcheck::options_in(english);
  // Sets drop the repeats: a translation may mention an option more often than the English does,
  // but may neither lose one nor add one.
  const std::set<std::string> english_options(in_english.begin(), in_english.end());
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.what);
    cmdtest::Result r = run(argv, l.env);
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    EXPECT_EQ(has_japanese(r.out), l.japanese) << r.out;
    EXPECT_NE(r.out.find(l.japanese ? "使い方: solnika" : "usage: solnika"), std::string::npos) << r.out;
    const std::multiset<std::string> options = textcheck::options_in(r.out);
    EXPECT_EQ(std::set<std::string>(options.begin(), options.end()), english_options) << r.out;
    std::istringstream lines(r.out);
    // Measured with text_width and not size(), which would count three bytes for each kana.
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(rt::text_width(line), 80) << "too wide for a terminal: " << line;
  }
}

TEST(Messages, ABadArgumentIsRefusedInTheLanguageOfTheLocale) {
  const std::vector<std::string> argv = {SOLNIKA_BINARY, "--loud"};
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.what);
    cmdtest::Result r = run(argv, l.env);
    // A refused argument exits with 2, while the listen and record errors further down exit with
    // 1.
    EXPECT_EQ(r.status, 2) << describe(argv, r);
    // The whole of stderr is compared, so an extra warning, say about a locale that is not
    // installed, fails here too.
    EXPECT_EQ(r.err, l.japanese ? "solnika: 知らない引数です: '--loud'（solnika --help を見てください）\n"
                                : "solnika: unknown argument '--loud' (see solnika --help)\n");
  }
}

// A port taken by a socket of the test's own.
class TakenPort {
 public:
  // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
  // back. If a step fails, port_ stays -1, which the test checks before it uses the number.
  TakenPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd_, 1) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~TakenPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

TEST(Messages, AListenErrorIsSaidInTheLanguageOfTheLocale) {
  // Lives until the end of the test, since its open socket is what makes each run's bind fail.
  TakenPort taken;
  ASSERT_GT(taken.port(), 0);
  const std::string where = "127.0.0.1:" + std::to_string(taken.port());
  const std::vector<std::string> argv = {SOLNIKA_BINARY, "--serve", where};
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.what);
    cmdtest::Result r = run(argv, l.env);
    EXPECT_EQ(r.status, 1) << describe(argv, r);
    // rfind from position 0 equal to 0 means "starts with". The reason that follows the colon is
    // left open.
    EXPECT_EQ(r.err.rfind(l.japanese ? "solnika: " + where + " で待ち受けられません: "
                                     : "solnika: cannot listen on " + where + ": ",
                          0),
              0u)
        << r.err;
  }
}

// From the start to the stop, as a service's journal gets them: every line
// the server writes is in the locale's language.
TEST(Messages, TheServersLinesAreInTheLanguageOfTheLocale) {
  // timeout sends SIGTERM after one second, and --preserve-status hands on the server's own exit
  // status instead of 124, so the 0 expected below means an orderly stop. Port 0 lets the kernel
  // choose, which is why the expected addresses end at the colon.
  const std::vector<std::string> argv = {"timeout",      "--preserve-status", "1",
                                         SOLNIKA_BINARY, "--serve",           "127.0.0.1:0"};
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.what);
    cmdtest::Result r = run(argv, l.env);
    EXPECT_EQ(r.status, 0) << describe(argv, r);
    const std::vector<std::string> lines =
        l.japanese ? std::vector<std::string>{"ドリルを配信しています。ブラウザーで http://127.0.0.1:",
                                              "solnika: 先生の画面: http://127.0.0.1:",
                                              "solnika: Ctrl+C か SIGTERM で止まります",
                                              "solnika: 止めています（0 個のセッションを閉じます）",
                                              "solnika: 止まりました"}
                   : std::vector<std::string>{
                         "serving the drill; open http://127.0.0.1:", "solnika: teacher: http://127.0.0.1:",
                         "solnika: Ctrl+C or SIGTERM stops it", "solnika: stopping, closing 0 sessions",
                         "solnika: stopped"};
    for (const std::string& line : lines)
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Beyond the five expected lines, each line of stdout is checked by itself, so one left
    // untranslated among Japanese ones is caught.
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) EXPECT_EQ(has_japanese(line), l.japanese) << line;
  }
}

}  // namespace

namespace {

// The record's errors, as --report and --records give them.
TEST(Messages, TheRecordsErrorsAreInTheLanguageOfTheLocale) {
  cmdtest::ScratchDir dir;
  // The first path is never created. The second file is written in a block of its own, so that the
  // stream is closed and its bytes are in the file before the binary opens it.
  const std::string missing = dir.path() + "/none.db", text = dir.path() + "/notes.txt";
  { std::ofstream(text) << "not a database, but long enough to be read as one: " << std::string(200, 'x'); }
  struct Case {
    std::vector<std::string> args;
    std::string japanese, english;
  };
  // The first pair ends at the colon because only the start of stderr is compared; what follows it
  // is free to vary.
  const Case cases[] = {
      {{"--report", missing},
       "solnika: " + missing + " を開けません: ",
       "solnika: cannot open " + missing + ": "},
      {{"--report", text},
       "solnika: " + text + " は solnika の記録ではありません（SQLite のデータベースではありません）",
       "solnika: " + text + " is not a solnika record (not an SQLite database)"},
  };
  for (const Case& c : cases)
    for (const Language& l : kLanguages) {
      std::vector<std::string> argv = {SOLNIKA_BINARY};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      cmdtest::Result r = run(argv, l.env);
      EXPECT_EQ(r.status, 1) << describe(argv, r);
      EXPECT_EQ(r.err.rfind(l.japanese ? c.japanese : c.english, 0), 0u) << l.what << "\n" << r.err;
    }
}

}  // namespace
