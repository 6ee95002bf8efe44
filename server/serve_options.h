// What `solnika --serve` is asked for on the command line: where to listen
// and the limits of the classroom server.
#pragma once

#include <string>
#include <vector>

#include "server/limits.h"

namespace web {

struct ServeOptions {
  std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address
  int port = 8080;                 // 0: any free port
  Limits limits;
  std::vector<std::string> allow_hosts;  // --allow-host: more names of this server
  int threads = 0;                       // --threads; 0: one a core, at most 16
  std::string records;                   // --records FILE or a PostgreSQL database; "": nothing is kept
  int keep_days = 0;                     // --keep-days: older rows are removed; 0 keeps them
  std::string teacher_key_file;          // --teacher-key-file: keeps the teacher's key; "" none
};
inline constexpr int kMaxThreads = 64;  // what --threads may ask for

}  // namespace web
