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

// The value of header `name` in a raw response ("" when absent).
std::string header(const std::string& response, const std::string& name);
// The status code of a raw response, 0 when there is none.
int status(const std::string& response);
std::string body(const std::string& response);

}  // namespace wstest
