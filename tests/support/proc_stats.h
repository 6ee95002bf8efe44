// What the kernel tells of a running process through /proc: its threads,
// CPU time, wake-ups and resident size.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ptytest {

// /proc/PID/task/TID of each of its threads.
std::vector<std::string> task_dirs(pid_t pid);
// Each thread's name.
std::vector<std::string> thread_names(pid_t pid);
// utime + stime of all its threads, in clock ticks.
long long cpu_ticks(pid_t pid);
// Voluntary and involuntary context switches of all its threads: each is a
// time one of them was woken or taken off the CPU.
long long wakeups(pid_t pid);
// Resident size in kilobytes.
long long rss_kb(pid_t pid);

}  // namespace ptytest
