// The bounds of a classroom server; each has a command-line option.
#pragma once

#include <chrono>
#include <cstddef>

namespace web {

inline constexpr int kFloodFactor = 8;
// Uploads of the practice page one address may send a second, in bursts of
// kUploadBurst: a tablet sends one when it finds the server again.
inline constexpr int kUploadsPerSecond = 1;
inline constexpr int kUploadBurst = 10;

struct Limits {
  int max_sessions = 200;          // open at once; more are refused
  std::size_t max_message = 4096;  // bytes of one message from a page
  // Events a session may send a second, with bursts of twice that; more are
  // dropped (a held key repeats faster than anyone types). A session is
  // ended only at kFloodFactor times that, far beyond any keyboard.
  int events_per_second = 40;
  std::chrono::seconds idle_timeout{30 * 60};  // a forgotten tab is ended
  // A session whose connection dropped waits this long for its page to
  // come back with its resume key (a reload, a Wi-Fi blip, a sleeping tablet).
  std::chrono::seconds resume_timeout{10 * 60};
  std::chrono::seconds handshake_timeout{10};  // for a request or a WebSocket handshake
  std::size_t send_queue = 256 * 1024;         // bytes waiting for a page that does not read
  std::chrono::seconds write_stall{10};        // a write that makes no progress this long ends it
  int pending_per_address = 64;                // unfinished requests from one address at once
};

}  // namespace web
