// Two server processes behind nginx on loopback, with the configuration the
// repository ships: the page comes through with its headers, sessions spread
// over both processes, every one of them plays, and each is told when its
// process stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/commands.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/raw_http.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using ptytest::PtyTerminal;

std::string find_nginx() {
  if (const char* env = std::getenv("SOLNIKA_NGINX"); env && *env) return env;
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (cmdtest::is_executable(p)) return p;
  return "";
}

int free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

int start_server(PtyTerminal& term) {
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute"});
  if (!term.wait_for_text("SIGTERM stops it", 5000ms)) return 0;
  return wstest::printed_port(term.screen_text());
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// nginx in the foreground with its files in a scratch folder, stopped at the end.
class Nginx {
 public:
  bool start(const std::string& site, int port) {
    std::string binary = find_nginx();
    if (binary.empty()) {
      error_ = "no nginx";
      return false;
    }
    const std::string d = dir_.path();
    std::string conf = "daemon off;\nworker_processes 1;\nerror_log " + d + "/error.log;\npid " + d +
                       "/nginx.pid;\nevents { worker_connections 512; }\nhttp {\n  access_log off;\n"
                       "  client_body_temp_path " +
                       d + "/body;\n  proxy_temp_path " + d +
                       "/proxy;\n"
                       "  fastcgi_temp_path " +
                       d + "/fastcgi;\n  uwsgi_temp_path " + d +
                       "/uwsgi;\n"
                       "  scgi_temp_path " +
                       d + "/scgi;\n  include " + d + "/site.conf;\n}\n";
    std::ofstream(d + "/nginx.conf") << conf;
    std::ofstream(d + "/site.conf") << site;
    pid_ = fork();
    if (pid_ == 0) {
      execl(binary.c_str(), binary.c_str(), "-p", d.c_str(), "-c", (d + "/nginx.conf").c_str(),
            (char*)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      if (wstest::status(
              wstest::exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 500ms)) != 0)
        return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(25ms);
    }
    error_ = "nginx did not start: " + cmdtest::read_file(d + "/error.log");
    return false;
  }
  ~Nginx() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  const std::string& error() const { return error_; }

 private:
  cmdtest::ScratchDir dir_;
  pid_t pid_ = -1;
  std::string error_;
};

TEST(BehindNginx, SessionsSpreadOverTwoProcessesAndEveryOneWorks) {
  PtyTerminal one, two;
  int p1 = start_server(one), p2 = start_server(two);
  ASSERT_GT(p1, 0) << one.screen_text();
  ASSERT_GT(p2, 0) << two.screen_text();
  int port = free_port();
  std::string site = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/server/nginx/solnika.conf");
  ASSERT_NE(site.find("listen 8080;"), std::string::npos);
  site = replace_all(site, "listen 8080;", "listen 127.0.0.1:" + std::to_string(port) + ";");
  site = replace_all(site, "127.0.0.1:8081", "127.0.0.1:" + std::to_string(p1));
  site = replace_all(site, "127.0.0.1:8082", "127.0.0.1:" + std::to_string(p2));
  Nginx nginx;
  ASSERT_TRUE(nginx.start(site, port)) << nginx.error();

  std::string page = wstest::exchange(
      port, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(wstest::status(page), 200) << page.substr(0, 300);
  EXPECT_NE(wstest::header(page, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  EXPECT_NE(wstest::body(page).find("/app.js"), std::string::npos);
  // A page of another site is refused through the proxy too.
  wstest::WsClient foreign;
  wstest::Handshake evil;
  evil.origin = "http://evil.example";
  EXPECT_FALSE(foreign.connect(port, evil));
  EXPECT_EQ(foreign.refused_status(), 403);

  constexpr int kPages = 20;
  std::vector<std::unique_ptr<wstest::PageClient>> pages;
  for (int i = 0; i < kPages; ++i) {
    pages.push_back(std::make_unique<wstest::PageClient>());
    ASSERT_TRUE(pages.back()->open(port)) << i << ": " << pages.back()->ws().error();
  }
  for (int i = 0; i < kPages; ++i) {
    auto& p = *pages[i];
    // Each opens a drill of its own and sees its first problem.
    char drill = "abcd"[i % 4];
    ASSERT_TRUE(p.send(web::KeyMessage{web::KeyCode::Alt, drill}));
    ASSERT_TRUE(p.read_until([](const web::WireGrid& g) {
      return g.row_text(2).find("第１問") != std::string::npos;
    })) << i
        << "\n"
        << p.grid.row_text(2);
  }

  // Each process tells its own pages it stops, and says how many it had.
  one.send_signal(SIGTERM);
  two.send_signal(SIGTERM);
  for (auto& p : pages) {
    ASSERT_TRUE(p->wait_closed(5s));
    ASSERT_TRUE(p->end);
    EXPECT_EQ(p->end->reason, web::EndReason::ServerStopping);
  }
  int counted = 0;
  for (PtyTerminal* t : {&one, &two}) {
    ASSERT_TRUE(t->wait_exit(5000ms));
    int n = wstest::closed_sessions(t->screen_text());
    ASSERT_GE(n, 0) << t->screen_text();
    EXPECT_GT(n, 0) << "a process got no session";
    counted += n;
  }
  EXPECT_EQ(counted, kPages);
}

}  // namespace
