// Where the drills that can be resumed are kept beyond the server's process
// (the record of --records): each one's state after every step, under the
// hash of its resume key, so that a server started anew within the resume
// time gives each page its drill back. Called on the sessions' strands, as
// PupilEvents is; the keeper guards its own state and returns quickly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "session/pupil_events.h"

namespace web {

// SHA-256 of a resume key: what is kept in its place, so that a copy of the
// record cannot take over a pupil's drill.
using KeyHash = std::array<std::uint8_t, 32>;

// A drill kept by a server before this one.
struct StoredDrill {
  KeyHash hash{};
  std::string class_code, name;
  std::int64_t listed = 0;       // the pupil of the class list it was, 0 for a name
  int number = 0;                // their 出席番号
  std::string state;             // as encode_snapshot wrote it
  std::int64_t saved_ms = 0;     // when it was last kept
  std::int64_t deadline_ms = 0;  // its page may take it up until then
  std::int64_t id = 0;           // the keeper's own (the record's session)
};

class DrillKeeper {
 public:
  virtual ~DrillKeeper() = default;
  // The session's page holds a resume key now: its state is kept under its hash.
  virtual void keyed(const Pupil& who, const KeyHash& hash) = 0;
  // The state after a step; the keeper keeps the latest, with the next
  // 展開's answer or a moment later.
  virtual void saved(const Pupil& who, const std::string& state, std::int64_t unix_ms) = 0;
  // The server stops: the drills it ends stay kept for the next start.
  virtual void keep_on_stop() = 0;
  // At start: the drills a server before this one kept whose resume time
  // (`resume_ms` after that server's last step) is not over at `now_ms`.
  // Those whose time is over are let go here.
  virtual std::vector<StoredDrill> stored(std::int64_t now_ms, std::int64_t resume_ms) = 0;
  // A stored drill is `who` of this server now (told before `who` joins).
  virtual void restored(const Pupil& who, const StoredDrill& drill) = 0;
  // A stored drill that is not taken up: its session ends when it was last kept.
  virtual void let_go(const StoredDrill& drill) = 0;
};

}  // namespace web
