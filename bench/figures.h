// The figures of the benchmark, each measured for every subject it applies
// to, in one run with the subjects taking turns.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "bench/subjects.h"

namespace bench {

// What a figure should reach: at most `limit` times dialog's median, or at
// most `limit` itself.
struct Goal {
  enum Kind { kRatioToDialog, kRatioToFloor, kAtMost } kind;
  double limit;
};

struct Figure {
  std::string group;  // the heading it is listed under
  std::string label;
  std::string unit;
  std::map<std::string, Series> by_subject;
  std::optional<Goal> goal;
  std::string note;  // shown instead of a value for a subject that has none
};

struct Programs {
  std::string solnika, floor;
  // The same program linking the shared C++ run time, as the Debian
  // package does; its start-up and size are shown beside the static link's.
  std::string shared_runtime;
};

struct Counts {
  int startup_runs = 21;
  int byte_runs = 5;
  int sound_runs = 5;
  int callgrind_keys = 100;
  int callgrind_presses = 20;
  int idle_seconds = 10;
};

class Bench {
 public:
  Bench(const Programs& programs, const Counts& counts);

  void startup_and_memory();  // start-up, resident size on the first screen
  void key_bytes();           // bytes for a digit, a Tab, 出題, 展開, Ctrl+L
  void idle();                // on the start menu and after the scale
  void memory_after_drills();
  void instructions();  // callgrind: per digit, 出題, 展開
  void sound();         // from 展開 to the first sample of the tone

  const std::deque<Figure>& figures() const { return figures_; }

 private:
  Figure& figure(const std::string& group, const std::string& label, const std::string& unit,
                 std::optional<Goal> goal = std::nullopt);
  long long callgrind_ir(const Subject& s, const Env& env, int repeats,
                         void (*script)(Session&, int repeats));

  Counts counts_;
  Subject solnika_, dialog_, dialog_input_, floor_;
  std::optional<Subject> shared_runtime_;
  std::deque<Figure> figures_;  // a deque: references to its figures stay valid
};

}  // namespace bench
