// What the kernel tells about a running process: CPU time, wake-ups,
// resident size, and (through perf) its system calls.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace bench {

// utime + stime of all its threads, in clock ticks.
long long cpu_ticks(pid_t pid);
// Voluntary and involuntary context switches of all its threads: each is a
// time the process was woken or taken off the CPU.
long long wakeups(pid_t pid);
// Resident size in kilobytes.
long long rss_kb(pid_t pid);

// The process over `span` while nobody talks to it.
struct Idle {
  long long ticks = 0;
  long long wakeups = 0;
  std::optional<long long> syscalls;  // none when perf cannot count them
};
Idle watch_idle(pid_t pid, std::chrono::seconds span);

}  // namespace bench
