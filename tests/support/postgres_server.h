// A PostgreSQL server of the test's own, as Debian's postgresql package
// gives it: initdb and pg_ctl in a scratch folder, reached over a Unix
// socket in that folder (and on a free TCP port of the loopback, for a
// test that puts a proxy between), without fsync, as the user
// nobody when the test runs as root (PostgreSQL refuses root). One per
// test process (server()), stopped at its end; each test makes its own
// database in it.
#pragma once

#include <string>
#include <vector>

namespace pgtest {

using Rows = std::vector<std::vector<std::string>>;

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Whether it runs; why not, when it does not (a test skips then).
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  // The libpq connection string ("host=… port=… user=… dbname=…") of the
  // database `db`.
  std::string connection(const std::string& db) const;
  // The same as a URI (postgresql://USER@/DB?host=…).
  std::string uri(const std::string& db) const;
  // The folder of its socket, and its port (the socket's name has it too).
  const std::string& socket_dir() const { return dir_; }
  int port() const { return port_; }
  // A new, empty database: its connection string.
  std::string new_database(const std::string& name);

  // pg_ctl stop (fast: the connections are cut) and start again.
  bool stop();
  bool start();

 private:
  std::vector<std::string> as_owner(std::vector<std::string> argv) const;

  std::string bin_, dir_, why_;
  int port_ = 0;
  bool running_ = false;
};

// The server of this test process, started at the first call.
Server& server();

// Every row `sql` gives, each value as text ("NULL" for none); a failure
// is added to the test's.
Rows rows(const std::string& connection, const std::string& sql);
// Runs `sql` (no parameters); false, with a failure added, when it fails.
bool exec(const std::string& connection, const std::string& sql);

}  // namespace pgtest
