// The server's refusals as an administrator reads them in the log: the
// first of each kind from each address at once, in one line; more of the
// same within the window only counted, the count said once the window is
// over (or at the stop). Nothing a page sent is written but the names its
// request gave (Host, Origin), shortened and with anything unprintable
// replaced; never the key, never what a pupil typed. Safe from any thread.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/clock_random.h"

namespace web {

enum class Refusal {
  kHost,           // 421: the Host is not a name of this server
  kOrigin,         // 403: a WebSocket from a page of another site
  kTeacherKey,     // 4403: the teacher's page with a wrong key
  kFull,           // 503: --max-sessions reached
  kTooManyEvents,  // a tab ended for going over --max-events
  kTooLarge,       // ... for a message over --max-message
  kNotProtocol,    // ... for what is not the page's protocol
};

class RefusalLog {
 public:
  using Sink = std::function<void(const std::string& line)>;
  // Addresses beyond `max_addresses` within a window are counted together.
  RefusalLog(Sink sink, std::shared_ptr<rt::Clock> clock, std::chrono::seconds window,
             std::size_t max_addresses = 256);

  // `name`: the Host or Origin a refused request gave; `limit` the limit it met.
  void note(Refusal kind, const boost::asio::ip::address& from, std::string_view name = {},
            long long limit = 0);
  // Says the counts of the windows that are over, or with `all` of every
  // one (at the stop); true while counts wait for a later flush.
  bool flush(bool all);

  std::chrono::seconds window() const { return window_; }

 private:
  struct Seen {
    std::int64_t since_ms;  // the window's start: the line that was written
    long long more = 0;     // refusals since, not yet said
  };
  using Key = std::pair<Refusal, boost::asio::ip::address>;
  void say_more(const Key& key, const Seen& seen, std::int64_t now_ms);

  Sink sink_;
  std::shared_ptr<rt::Clock> clock_;
  std::chrono::seconds window_;
  std::size_t max_addresses_;
  std::mutex mutex_;
  std::map<Key, Seen> seen_;
  Seen others_{0, 0};  // beyond max_addresses_
};

// `text` as a log may show it: printable ASCII only, at most 64 characters.
std::string loggable(std::string_view text);

}  // namespace web
