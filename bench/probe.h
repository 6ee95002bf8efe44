// A running process over a stretch of time in which nobody talks to it:
// CPU time, wake-ups and (through perf) its system calls.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace bench {

struct Idle {
  long long ticks = 0;
  long long wakeups = 0;
  std::optional<long long> syscalls;  // none when perf cannot count them
};
Idle watch_idle(pid_t pid, std::chrono::seconds span);

}  // namespace bench
