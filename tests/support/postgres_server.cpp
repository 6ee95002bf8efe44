/*
 * Sets up a throwaway PostgreSQL cluster and runs SQL against it. The constructor goes through
 * finding the programs, making the folder, choosing a port, initdb and start(), and stops at the
 * first failure with the reason in why_, which is what ok() looks at. The commands on the cluster
 * go through as_owner(), so that files and processes belong to one user. rows() and exec() share
 * run_sql(), which opens a connection for each call.
 */
#include "tests/support/postgres_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/commands.h"

namespace pgtest {

namespace fs = std::filesystem;

namespace {

constexpr int kNobody = 65534;

// The newest of Debian's /usr/lib/postgresql/N/bin.
std::string newest_bin() {
  std::string best;
  int best_version = -1;
  std::error_code ec;
  // With an error code passed, a missing folder gives an empty loop instead of an exception.
  for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string name = e.path().filename().string();
    char* end = nullptr;
    long v = std::strtol(name.c_str(), &end, 10);
    // Versions compare as numbers, so 15 beats 9, which it would not as text. The name must be
    // digits to its end, and initdb must be there: a folder with just the client programs is
    // passed over.
    if (*end == '\0' && v > best_version && fs::exists(e.path() / "bin" / "initdb")) {
      best_version = static_cast<int>(v);
      best = (e.path() / "bin").string();
    }
  }
  return best;
}

}  // namespace

std::vector<std::string> Server::as_owner(std::vector<std::string> argv) const {
  // Other users run the command as it is; setpriv is needed only to step down from root.
  if (geteuid() != 0) return argv;
  std::vector<std::string> out = {"setpriv", "--reuid=" + std::to_string(kNobody),
                                  "--regid=" + std::to_string(kNobody), "--clear-groups"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

Server::Server() {
  bin_ = newest_bin();
  if (bin_.empty()) {
    why_ = "no PostgreSQL server in /usr/lib/postgresql (tools/deps.sh test installs it)";
    return;
  }
  // An array and not a literal, because mkdtemp writes the final name over the X's.
  char tmpl[] = "/tmp/solnika-pg-XXXXXX";
  if (!mkdtemp(tmpl)) {
    why_ = "cannot make a scratch folder";
    return;
  }
  dir_ = tmpl;
  {
    // A free port of the loopback, given up again for the server to take.
    boost::asio::io_context io;
    // Port 0 lets the system choose, and local_endpoint() tells which port it chose.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port_ = a.local_endpoint().port();
  }
  // mkdtemp's folder is open to its owner alone, so it must change hands before initdb runs as
  // nobody.
  if (geteuid() == 0 && chown(dir_.c_str(), kNobody, kNobody) != 0) {
    why_ = "cannot give " + dir_ + " to nobody";
    return;
  }
  std::vector<std::string> init = as_owner({bin_ + "/initdb", "-D", dir_ + "/data", "-U", "solnika", "-A",
                                            "trust", "-E", "UTF8", "--locale=C", "--no-sync"});
  cmdtest::Result r = cmdtest::run(init);
  if (r.status != 0) {
    why_ = cmdtest::describe(init, r);
    return;
  }
  if (!start()) why_ = "pg_ctl start failed: " + cmdtest::read_file(dir_ + "/log");
}

Server::~Server() {
  // The server has to stop before its folder is removed. Immediate mode skips the closing
  // checkpoint, which is no loss for data about to be deleted.
  if (running_)
    cmdtest::run(as_owner({bin_ + "/pg_ctl", "stop", "-D", dir_ + "/data", "-m", "immediate", "-w", "-s"}));
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

bool Server::start() {
  // -w makes pg_ctl wait until the server is ready, so status 0 means that connections can be
  // made. The string after -o goes to the server itself: -k puts the socket in dir_, -F turns
  // fsync off.
  std::vector<std::string> argv =
      as_owner({bin_ + "/pg_ctl", "start", "-D", dir_ + "/data", "-l", dir_ + "/log", "-w", "-s", "-o",
                "-k " + dir_ + " -p " + std::to_string(port_) +
                    " -c listen_addresses=127.0.0.1 -F -c max_connections=50"});
  cmdtest::Result r = cmdtest::run(argv);
  running_ = r.status == 0;
  return running_;
}

bool Server::stop() {
  cmdtest::Result r =
      cmdtest::run(as_owner({bin_ + "/pg_ctl", "stop", "-D", dir_ + "/data", "-m", "fast", "-w", "-s"}));
  // After a failed stop running_ stays true, and the destructor tries again.
  if (r.status == 0) running_ = false;
  return r.status == 0;
}

std::string Server::connection(const std::string& db) const {
  // libpq takes a host that begins with '/' as the folder of a Unix socket.
  return "host=" + dir_ + " port=" + std::to_string(port_) + " user=solnika dbname=" + db;
}

std::string Server::uri(const std::string& db) const {
  // The host part stays empty because a folder path cannot stand there as it is; libpq reads it
  // from the query instead.
  return "postgresql://solnika@/" + db + "?host=" + dir_ + "&port=" + std::to_string(port_);
}

std::string Server::new_database(const std::string& name) {
  // CREATE DATABASE needs a connection to some existing database, here "postgres". The name is
  // unquoted and so folded to lower case, while the connection string keeps it as given: pass a
  // plain lower-case name.
  exec(connection("postgres"), "CREATE DATABASE " + name);
  return connection(name);
}

Server& server() {
  // Built at the first call and destroyed when the process exits normally, which stops the server.
  static Server s;
  return s;
}

namespace {

using Conn = std::unique_ptr<PGconn, void (*)(PGconn*)>;
using Res = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Res run_sql(const std::string& connection, const std::string& sql) {
  Conn c(PQconnectdb(connection.c_str()), PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to " << connection << ": " << PQerrorMessage(c.get());
    // A null result stands for failure, and both callers test for it.
    return Res(nullptr, PQclear);
  }
  Res r(PQexec(c.get(), sql.c_str()), PQclear);
  ExecStatusType s = PQresultStatus(r.get());
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r.get());
    return Res(nullptr, PQclear);
  }
  // A PGresult stays valid after its connection is closed, so it may outlive `c`.
  return r;
}

}  // namespace

Rows rows(const std::string& connection, const std::string& sql) {
  Rows out;
  Res r = run_sql(connection, sql);
  // A failed query gives no rows, like one that found none; the added failure tells them apart.
  if (!r) return out;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    out.emplace_back();
    for (int c = 0; c < PQnfields(r.get()); ++c)
      out.back().push_back(PQgetisnull(r.get(), i, c) ? "NULL" : PQgetvalue(r.get(), i, c));
  }
  return out;
}

bool exec(const std::string& connection, const std::string& sql) {
  return run_sql(connection, sql) != nullptr;
}

}  // namespace pgtest
