// Bytes to a server and what comes back, over a plain socket: requests as a
// test writes them, right or wrong.
#pragma once

#include <chrono>
#include <string>

namespace wstest {

// Connects to 127.0.0.1:`port`, writes `request` and reads until the server
// closes or `timeout` passes.
std::string exchange(int port, const std::string& request,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// A plain connection that a test keeps open: slow clients, bytes written
// by hand. Bound to `from` (any 127.x.y.z reaches the loopback server, so
// a test can play several machines).
class RawConnection {
 public:
  explicit RawConnection(int port, const std::string& from = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool connected() const { return connected_; }
  bool send(const std::string& bytes);
  // What arrives within `timeout`, until the server closes.
  std::string read(std::chrono::milliseconds timeout);
  // Whether the server has closed it (reads what waits without blocking).
  bool closed_by_server();

 private:
  int fd_ = -1;
  bool connected_ = false, closed_ = false;
};

// The value of header `name` in a raw response ("" when absent).
std::string header(const std::string& response, const std::string& name);
// The status code of a raw response, 0 when there is none.
int status(const std::string& response);
std::string body(const std::string& response);

}  // namespace wstest
