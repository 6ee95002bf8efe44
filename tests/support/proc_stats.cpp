/*
 * Reads a process's thread names, processor time, context switches and resident memory from
 * Linux's /proc. The per-thread figures go through task_dirs, which lists the threads once; a
 * thread that ends before its file is opened adds an empty name or zero. A zero can therefore also
 * mean that nothing could be read.
 */
#include "tests/support/proc_stats.h"

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace ptytest {
namespace {

// The value after "name:" in a /proc status file.
long long status_field(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
  return 0;
}

}  // namespace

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

std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> out;
  for (const std::string& t : task_dirs(pid)) {
    std::string name;
    std::getline(std::ifstream(t + "/comm"), name);
    out.push_back(name);
  }
  return out;
}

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
  // Two characters past the ')' is field 3, the state, so counting starts at 3: in "12 (a b) S 1
  // ..." the first field read is S.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// Sums over the threads alive now, so the total can drop between two calls when a thread ends.
long long wakeups(pid_t pid) {
  long long n = 0;
  for (const std::string& t : task_dirs(pid))
    n += status_field(t + "/status", "voluntary_ctxt_switches") +
         status_field(t + "/status", "nonvoluntary_ctxt_switches");
  return n;
}

long long rss_kb(pid_t pid) { return status_field("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }

}  // namespace ptytest
