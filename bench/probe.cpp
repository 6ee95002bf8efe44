#include "bench/probe.h"

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {
namespace {

std::vector<std::string> task_dirs(pid_t pid) {
  std::vector<std::string> out;
  std::string base = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(base.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(base + "/" + e->d_name);
    closedir(d);
  }
  return out;
}

// The value after "name:" in a /proc status file.
long long status_field(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
  return 0;
}

}  // namespace

long long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which may hold blanks: utime and stime
  // are the 14th and 15th of the line.
  std::size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

long long wakeups(pid_t pid) {
  long long n = 0;
  for (const std::string& t : task_dirs(pid))
    n += status_field(t + "/status", "voluntary_ctxt_switches") +
         status_field(t + "/status", "nonvoluntary_ctxt_switches");
  return n;
}

long long rss_kb(pid_t pid) { return status_field("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }

Idle watch_idle(pid_t pid, std::chrono::seconds span) {
  Idle idle;
  long long ticks0 = cpu_ticks(pid), wake0 = wakeups(pid);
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
  idle.ticks = cpu_ticks(pid) - ticks0;
  idle.wakeups = wakeups(pid) - wake0;
  return idle;
}

}  // namespace bench
