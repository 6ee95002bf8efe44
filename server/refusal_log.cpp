/*
 * Thins out repeated refusals before they reach the sink. note() writes a line at once for a kind
 * and address not in seen_ and counts repeats there; once seen_ is full, new pairs are only
 * counted, in others_. Counts come out through flush(), or through note() when a pair returns
 * after its window. One mutex guards both, and sink_ runs while it is held, so a sink must not
 * call back into the log.
 */
#include "server/refusal_log.h"

#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

std::string line_for(Refusal kind, const std::string& from, std::string_view name, long long limit) {
  switch (kind) {
    case Refusal::kHost:
      return rt::say(Say::kRefusedHost, {from, loggable(name)});
    case Refusal::kOrigin:
      return rt::say(Say::kRefusedOrigin, {from, loggable(name)});
    case Refusal::kTeacherKey:
      return rt::say(Say::kRefusedTeacherKey, {from});
    case Refusal::kFull:
      return rt::say(Say::kRefusedFull, {from, std::to_string(limit)});
    case Refusal::kTooManyEvents:
      return rt::say(Say::kEndedForRule, {from, rt::say(Say::kRuleTooManyEvents, {std::to_string(limit)})});
    case Refusal::kTooLarge:
      return rt::say(Say::kEndedForRule, {from, rt::say(Say::kRuleTooLarge, {std::to_string(limit)})});
    case Refusal::kNotProtocol:
      return rt::say(Say::kEndedForRule, {from, rt::say(Say::kRuleNotProtocol)});
  }
  return "";
}

// What a kind is called in the count's line.
Say kind_name(Refusal kind) {
  switch (kind) {
    case Refusal::kHost:
      return Say::kKindHost;
    case Refusal::kOrigin:
      return Say::kKindOrigin;
    case Refusal::kTeacherKey:
      return Say::kKindTeacherKey;
    case Refusal::kFull:
      return Say::kKindFull;
    case Refusal::kTooManyEvents:
    case Refusal::kTooLarge:
    case Refusal::kNotProtocol:
      break;
  }
  return Say::kKindEnded;
}

}  // namespace

std::string loggable(std::string_view text) {
  constexpr std::size_t kMax = 64;
  std::string out;
  // Tests bytes, not characters: a space, a control byte and each byte of a UTF-8 sequence become
  // '?', so a name cannot break the line.
  for (char c : text.substr(0, kMax)) out += c >= 0x21 && c <= 0x7e ? c : '?';
  if (text.size() > kMax) out += "...";
  return out;
}

RefusalLog::RefusalLog(Sink sink, std::shared_ptr<rt::Clock> clock, std::chrono::seconds window,
                       std::size_t max_addresses)
    : sink_(std::move(sink)), clock_(std::move(clock)), window_(window), max_addresses_(max_addresses) {}

void RefusalLog::say_more(const Key& key, const Seen& seen, std::int64_t now_ms) {
  if (seen.more == 0) return;
  // Rounds up: 60001 ms is told as 61 seconds, 0 ms as 0.
  long long seconds = (now_ms - seen.since_ms + 999) / 1000;
  sink_(rt::say(Say::kRefusedAgain, {key.second.to_string(), rt::say(kind_name(key.first)),
                                     std::to_string(seen.more), std::to_string(seconds)}));
}

void RefusalLog::note(Refusal kind, const boost::asio::ip::address& from, std::string_view name,
                      long long limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t now = clock_->unix_ms();
  const std::int64_t window_ms = std::chrono::milliseconds(window_).count();
  Key key{kind, from};
  auto it = seen_.find(key);
  if (it != seen_.end() && now - it->second.since_ms < window_ms) {
    ++it->second.more;
    return;
  }
  // The window ended with no flush since: its count is said before the new line, and the entry
  // starts over in place, even in a full table.
  if (it != seen_.end()) {
    say_more(key, it->second, now);
    it->second = Seen{now, 0};
  } else if (seen_.size() >= max_addresses_) {
    // The table holds pairs, so one address refused for two kinds takes two places. The first
    // refusal beyond it starts the shared window.
    if (others_.more++ == 0) others_.since_ms = now;
    return;
  } else {
    seen_.emplace(key, Seen{now, 0});
  }
  sink_(line_for(kind, from.to_string(), name, limit));
}

bool RefusalLog::flush(bool all) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t now = clock_->unix_ms();
  const std::int64_t window_ms = std::chrono::milliseconds(window_).count();
  bool waiting = false;
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (all || now - it->second.since_ms >= window_ms) {
      say_more(it->first, it->second, now);
      // Frees a place in the table; until then an ended window still holds one.
      it = seen_.erase(it);
    } else {
      // An open window with nothing counted has nothing to say later, so it does not keep the
      // caller waiting.
      waiting = waiting || it->second.more > 0;
      ++it;
    }
  }
  if (others_.more > 0 && (all || now - others_.since_ms >= window_ms)) {
    long long seconds = (now - others_.since_ms + 999) / 1000;
    sink_(rt::say(Say::kRefusedOthers, {std::to_string(others_.more), std::to_string(seconds)}));
    others_ = Seen{0, 0};
  }
  return waiting || others_.more > 0;
}

}  // namespace web
