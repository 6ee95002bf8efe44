/*
 * Runs nginx as a child process on a configuration written for one test. start() writes the main
 * file and the site into the scratch folder, forks, and asks the port until it answers or the
 * child ends. pid_ ties start() to the destructor: while it is positive there is a child to stop.
 */
#include "tests/support/nginx_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/raw_http.h"

namespace nginxtest {

using namespace std::chrono_literals;

std::string find_nginx() {
  // A non-empty variable wins and is returned without looking whether it can be run.
  if (const char* env = std::getenv("SOLNIKA_NGINX"); env && *env) return env;
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (cmdtest::is_executable(p)) return p;
  return "";
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty, as that matches at every position.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string shipped_site(int port, int p1, int p2) {
  std::string site = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/server/nginx/solnika.conf");
  // These match the exact wording of the shipped file; a listen line reworded there has to be
  // reworded here.
  site = replace_all(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";");
  site = replace_all(site, "listen [::]:80;", "");
  site = replace_all(site, "127.0.0.1:8081", "127.0.0.1:" + std::to_string(p1));
  return replace_all(site, "127.0.0.1:8082", "127.0.0.1:" + std::to_string(p2));
}

bool Nginx::start(const std::string& site, int port, int workers, int connections) {
  std::string binary = find_nginx();
  if (binary.empty()) {
    error_ = "no nginx";
    return false;
  }
  const std::string d = dir_.path();
  // Without the daemon step the forked process stays nginx's master, so pid_ is the one to wait
  // for and signal.
  std::string conf = "daemon off;\nworker_processes " + std::to_string(workers) + ";\n";
  // With 1000 connections this gives 2064 descriptors.
  if (connections > 512) conf += "worker_rlimit_nofile " + std::to_string(connections * 2 + 64) + ";\n";
  conf += "error_log " + d + "/error.log;\npid " + d + "/nginx.pid;\nevents { worker_connections " +
          std::to_string(connections) + "; }\nhttp {\n  access_log off;\n";
  for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    conf += std::string("  ") + temp + "_temp_path " + d + "/" + temp + ";\n";
  conf += "  include " + d + "/site.conf;\n}\n";
  // Both streams are temporaries, closed at the end of their statement, so the files are complete
  // before the fork.
  std::ofstream(d + "/nginx.conf") << conf;
  std::ofstream(d + "/site.conf") << site;
  pid_ = fork();
  if (pid_ == 0) {
    execl(binary.c_str(), binary.c_str(), "-p", d.c_str(), "-c", (d + "/nginx.conf").c_str(), (char*)nullptr);
    // _exit leaves out the exit handlers and stream buffers copied from the test process.
    _exit(127);
  }
  for (int i = 0; i < 200; ++i) {
    // Any status but 0 counts as an answer, even an error because nothing runs behind nginx yet.
    if (wstest::status(
            wstest::exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 500ms)) != 0)
      return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so the destructor must not signal this pid.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(25ms);
  }
  error_ = "nginx did not start: " + cmdtest::read_file(d + "/error.log");
  return false;
}

Nginx::~Nginx() {
  // The body runs before dir_ is destroyed, so nginx is stopped while its folder is still there.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

}  // namespace nginxtest
