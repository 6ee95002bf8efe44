// The benchmark of `make bench`: solnika beside dialog and the floor program,
// each figure in one run, written to bench/RESULTS.md.
//
//   solnika_bench SOLNIKA FLOOR [--shared-runtime SOLNIKA] [--micro MICRO] [--out FILE] [--quick]
//                 [--only FIGURES]
#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/figures.h"
#include "bench/report.h"

namespace {

// A file that cannot be opened gives an empty string, since getline then leaves `line` as it was.
std::string first_line(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Keeps the first three fields of /proc/loadavg, the averages over 1, 5 and 15 minutes, and drops
// the process counts after them.
std::string load_average() {
  std::istringstream in(first_line("/proc/loadavg"));
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::string machine() {
  std::ifstream in("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) {
      // The +2 steps over the colon and the space after it. /proc/cpuinfo repeats this line for
      // each logical CPU, so the first is enough; the count comes from hardware_concurrency below.
      model = line.substr(line.find(':') + 2);
      break;
    }
  utsname u{};
  uname(&u);
  return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " CPUs, Linux " + u.release;
}

std::string now_utc() {
  std::time_t t = std::time(nullptr);
  char buf[64];
  // gmtime, not localtime, is what makes the literal "UTC" in the format true.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
  return buf;
}

// Runs the micro-benchmarks and reads their CSV: "name",iterations,real,cpu,unit,...
std::vector<bench::MicroResult> micro(const std::string& binary) {
  // Stays empty when the binary cannot be run: the shell's complaint goes to /dev/null and no row
  // is read.
  std::vector<bench::MicroResult> out;
  std::string cmd = binary + " --benchmark_format=csv 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::string s = line;
    // Only result rows start with a quoted name; the CSV's header row does not, and is skipped
    // here.
    if (s.empty() || s[0] != '"') continue;
    std::size_t close = s.find('"', 1);
    std::vector<std::string> fields;
    // The name is cut out by its quotes before the split at commas, as it may hold commas itself.
    // close + 2 passes the closing quote and its comma: "BM_X/5",1000,12.5,12.4,ns leaves 1000 as
    // field 0, and the result is BM_X/5, 12.4 (CPU time), ns.
    std::istringstream rest(s.substr(close + 2));
    std::string f;
    while (std::getline(rest, f, ',')) fields.push_back(f);
    if (fields.size() < 4) continue;
    out.push_back({s.substr(1, close - 1), std::stod(fields[2]), fields[3]});
  }
  pclose(p);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: solnika_bench SOLNIKA FLOOR [--shared-runtime SOLNIKA] [--micro MICRO] [--out FILE] "
                 "[--quick] [--build TEXT] "
                 "[--only startup,bytes,memory,instructions,sound,idle,micro]\n";
    return 2;
  }
  bench::Programs programs{argv[1], argv[2], ""};
  std::string out_file = "RESULTS.md", micro_binary, build = "release";
  bench::Counts counts;
  std::string only;  // ",startup,bytes,...": only these figures
  // An option given last without its value fails its i + 1 test and ends in the unknown argument
  // branch.
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out_file = argv[++i];
    } else if (a == "--shared-runtime" && i + 1 < argc) {
      programs.shared_runtime = argv[++i];
    } else if (a == "--micro" && i + 1 < argc) {
      micro_binary = argv[++i];
    } else if (a == "--build" && i + 1 < argc) {
      build = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      // The commas at both ends let wanted() match whole names: "startup,idle" becomes
      // ",startup,idle,", where ",idle," is found but ",id," is not.
      only = std::string(",") + argv[++i] + ",";
    } else if (a == "--quick") {
      counts = {5, 2, 2, 20, 5, 3};
    } else {
      std::cerr << "solnika_bench: unknown argument " << a << "\n";
      return 2;
    }
  }
  bench::RunInfo info;
  info.date = now_utc();
  info.machine = machine();
  info.load_before = load_average();
  info.build = build;
  info.counts = counts;
  auto began = std::chrono::steady_clock::now();
  bench::Bench b(programs, counts);
  std::vector<bench::MicroResult> micro_results;
  // A figure that throws ends the run before the results file is opened for writing, so the
  // previous results stay.
  try {
    auto wanted = [&](const char* name) {
      return only.empty() || only.find(std::string(",") + name + ",") != std::string::npos;
    };
    if (wanted("startup")) b.startup_and_memory();
    if (wanted("bytes")) b.key_bytes();
    if (wanted("memory")) b.memory_after_drills();
    if (wanted("instructions")) b.instructions();
    if (wanted("sound")) b.sound();
    if (wanted("idle")) b.idle();
    if (!micro_binary.empty() && wanted("micro")) {
      std::cerr << "bench: micro-benchmarks" << std::endl;
      micro_results = micro(micro_binary);
    }
  } catch (const std::exception& e) {
    std::cerr << "solnika_bench: " << e.what() << "\n";
    return 1;
  }
  info.load_after = load_average();
  info.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::string text = bench::markdown(info, b.figures(), micro_results);
  // The load run of --serve keeps its own section, written from its own run.
  std::string kept;
  {
    // Must be read before the ofstream below truncates the same file. With no old file, `previous`
    // and `kept` are empty.
    std::ifstream old(out_file);
    std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    // The leading newline ties the match to the start of a line and is kept with the section,
    // which runs to the end of the file.
    std::size_t at = previous.find("\n## Load run of `solnika --serve`");
    if (at != std::string::npos) kept = previous.substr(at);
  }
  std::ofstream(out_file) << text << kept;
  std::cout << text;
  return 0;
}
