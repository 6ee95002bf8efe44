// The practice page as --serve sends it, under /practice/ of every class,
// with the policy its module needs; and --export-practice: the real binary
// writes the same files, each the same bytes, and with them every file the
// page's service worker stores (a file it lacks would fail the worker's
// install on the school's web server, and the page offline).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/commands.h"
#include "tests/support/raw_http.h"
#include "tests/support/test_server.h"

namespace {

std::string get(int port, const std::string& path) {
  return wstest::exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST(PracticePage, IsServedUnderEveryClassWithThePolicyItsModuleNeeds) {
  wstest::TestServer server;
  struct Case {
    std::string path;
    int status;
    std::string location;
  };
  const std::vector<Case> cases = {
      {"/practice/", 200, ""},
      {"/c/3-1/practice/", 200, ""},
      {"/practice/practice.wasm", 200, ""},
      {"/c/3-1/practice/app.js", 200, ""},
      {"/practice", 308, "/practice/"},
      {"/c/3-1/practice", 308, "/c/3-1/practice/"},
      {"/practice/nothing", 404, ""},
      {"/practice.wasm", 404, ""},
      {"/c/3-1/practice/practice/", 404, ""},
  };
  for (const Case& c : cases) {
    std::string res = get(server.port(), c.path);
    EXPECT_EQ(wstest::status(res), c.status) << c.path;
    EXPECT_EQ(wstest::header(res, "Location"), c.location) << c.path;
  }
  // The module is compiled by the browser, which a policy must allow; the
  // classroom page, which has none, keeps the policy without it.
  std::string practice = get(server.port(), "/practice/"), classroom = get(server.port(), "/");
  EXPECT_NE(wstest::header(practice, "Content-Security-Policy").find("script-src 'self' 'wasm-unsafe-eval';"),
            std::string::npos);
  EXPECT_EQ(wstest::header(classroom, "Content-Security-Policy").find("wasm"), std::string::npos);
  EXPECT_EQ(wstest::header(get(server.port(), "/practice/practice.wasm"), "Content-Type"),
            "application/wasm");
  EXPECT_NE(wstest::body(practice).find("<script src=\"practice_link.js\" defer></script>"),
            std::string::npos);
  EXPECT_EQ(wstest::body(classroom).find("practice"), std::string::npos);
}

TEST(PracticeExport, WritesWhatTheServerServesAtPracticeAndAllTheWorkerStores) {
  cmdtest::ScratchDir dir;
  const std::string out = dir.path() + "/site/practice";
  std::vector<std::string> argv = {SOLNIKA_BINARY, "--export-practice", out};
  cmdtest::Result r = cmdtest::run(argv);
  ASSERT_EQ(r.status, 0) << cmdtest::describe(argv, r);
  EXPECT_EQ(r.out, "");

  std::vector<std::string> files = cmdtest::files_under(out);
  wstest::TestServer server;
  for (const std::string& f : files) {
    std::string res = get(server.port(), "/practice/" + (f == "index.html" ? "" : f));
    ASSERT_EQ(wstest::status(res), 200) << f;
    EXPECT_EQ(wstest::body(res), cmdtest::read_file(out + "/" + f)) << f;
  }
  // The same under a class's address.
  EXPECT_EQ(wstest::body(get(server.port(), "/c/3-1/practice/sw.js")), cmdtest::read_file(out + "/sw.js"));

  const std::string worker = cmdtest::read_file(out + "/sw.js");
  std::size_t from = worker.find("const FILES = [");
  ASSERT_NE(from, std::string::npos) << worker;
  const std::string names = worker.substr(from, worker.find(']', from) - from);
  int stored = 0;
  for (std::size_t q = names.find('\''); q != std::string::npos; q = names.find('\'', q + 1)) {
    std::size_t end = names.find('\'', q + 1);
    ASSERT_NE(end, std::string::npos) << names;
    std::string name = names.substr(q + 1, end - q - 1);
    q = end;
    ++stored;
    EXPECT_TRUE(cmdtest::file_exists(out + "/" + (name == "./" ? "index.html" : name))) << name;
  }
  EXPECT_GE(stored, 10);
  EXPECT_TRUE(cmdtest::file_exists(out + "/sw.js"));
}

TEST(PracticeExport, AFolderThatCannotBeMadeIsSaidAndFails) {
  cmdtest::ScratchDir dir;
  std::ofstream(dir.path() + "/file") << "x";
  std::vector<std::string> argv = {SOLNIKA_BINARY, "--export-practice", dir.path() + "/file/practice"};
  cmdtest::Result r = cmdtest::run(argv);
  EXPECT_EQ(r.status, 2) << cmdtest::describe(argv, r);
  EXPECT_NE(r.err.find("cannot make"), std::string::npos) << r.err;
}

}  // namespace
