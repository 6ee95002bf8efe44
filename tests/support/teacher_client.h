// A teacher's page as the tests see it: the teacher's WebSocket of a class,
// the tiles and the summary kept up to date from its JSON messages, and the
// watched pupil's screen from its binary ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ws_client.h"

namespace wstest {

using json = nlohmann::json;

// The teacher's WebSocket of class `code` ("" the default class).
Handshake teacher_handshake(const std::string& code);
// The pupils' WebSocket of class `code`.
Handshake pupil_handshake(const std::string& code);

class TeacherClient {
 public:
  // Connects and sends the hello with `key`; a `receive_buffer` (SO_RCVBUF)
  // makes a page that stops reading fill up soon.
  bool open(int port, const std::string& code, const std::string& key, int receive_buffer = 0);
  WsClient& ws() { return ws_; }
  bool send(const json& j) { return ws_.send(j.dump(), false); }
  // Reads and applies messages until `done()` (true), or the time runs out
  // or the socket closes (false).
  template <typename Done>
  bool read_until(Done done, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Reads for `quiet` or until nothing comes for that long.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  void take(const std::string& bytes);

  // The session of the tile named `name`, 0 when none is.
  std::uint64_t session_of(const std::string& name) const;

  std::optional<json> roster;
  std::map<std::uint64_t, json> tiles;
  json summary;
  std::vector<json> messages;  // every JSON message, in order
  // Tile updates of each session, with when they came.
  std::map<std::uint64_t, std::vector<std::chrono::steady_clock::time_point>> updates;
  std::vector<std::uint64_t> gone;
  std::optional<std::uint64_t> watching;  // set by each "watching"; 0 for null
  web::WireGrid grid;                     // the watched pupil's screen
  std::size_t frames = 0;                 // binary messages taken

 private:
  WsClient ws_;
};

template <typename Done>
bool TeacherClient::read_until(Done done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    std::optional<std::string> m = ws_.read(left);
    if (!m) return done();
    take(*m);
  }
  return true;
}

}  // namespace wstest
