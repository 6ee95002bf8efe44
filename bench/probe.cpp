#include "bench/probe.h"

#include <cstdio>
#include <string>

#include "tests/support/proc_stats.h"

namespace bench {

Idle watch_idle(pid_t pid, std::chrono::seconds span) {
  Idle idle;
  long long ticks0 = ptytest::cpu_ticks(pid), wake0 = ptytest::wakeups(pid);
  // perf counts the system calls of every thread of the process; its own
  // attaching does not wake it.
  std::string cmd = "perf stat -x, -e raw_syscalls:sys_enter -p " + std::to_string(pid) + " -- sleep " +
                    std::to_string(span.count()) + " 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      std::string s = line;
      if (s.find("raw_syscalls:sys_enter") == std::string::npos) continue;
      std::string count = s.substr(0, s.find(','));
      // "<not counted>": the process never ran while perf watched, so it
      // made no call.
      if (count == "<not counted>") {
        idle.syscalls = 0;
        continue;
      }
      try {
        idle.syscalls = std::stoll(count);
      } catch (...) {
      }
    }
    pclose(p);
  }
  idle.ticks = ptytest::cpu_ticks(pid) - ticks0;
  idle.wakeups = ptytest::wakeups(pid) - wake0;
  return idle;
}

}  // namespace bench
