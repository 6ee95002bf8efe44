// nginx in the foreground with its files in a scratch folder, for a test
// (or the load run) that puts it in front of server processes on loopback;
// stopped at the end.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/commands.h"

namespace nginxtest {

// The nginx binary ($SOLNIKA_NGINX or Debian's), "" when there is none.
std::string find_nginx();

// `s` with every `from` replaced by `to`.
std::string replace_all(std::string s, const std::string& from, const std::string& to);

// The shipped site of two processes behind nginx (server/nginx/solnika.conf),
// listening on 127.0.0.1:`port` in front of 127.0.0.1:`p1` and :`p2`.
std::string shipped_site(int port, int p1, int p2);

class Nginx {
 public:
  Nginx() = default;
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  ~Nginx();

  // Starts it with `site` in its http block, and waits until 127.0.0.1:`port`
  // answers. Each worker takes `connections` connections at once (a proxied
  // WebSocket holds two).
  bool start(const std::string& site, int port, int workers = 1, int connections = 512);
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

 private:
  cmdtest::ScratchDir dir_;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace nginxtest
