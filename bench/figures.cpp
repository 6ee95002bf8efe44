/*
 * Starts the program and the subjects it is compared with in sessions of their own, sends them
 * keys and files what is measured as samples, by figure and subject name. The measuring methods
 * depend on each other for nothing: each makes the sessions it needs, and figure() hands out the
 * rows they fill in figures_, in the order first asked for. Where several subjects share a loop,
 * each pass visits them all, so a drift in the machine's load falls on all alike. A step that
 * cannot be measured as meant, such as an unreadable problem or a missing sound, throws
 * std::runtime_error instead of filing a number.
 */
#include "bench/figures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "bench/probe.h"
#include "bench/sound_tap.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/proc_stats.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr char kCtrlL[] = "\x0c";

double ms_between(Time from, Time to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

void progress(const std::string& what) { std::cerr << "bench: " << what << std::endl; }

// From the menu into (x+a)(x+b), the focus on its first constant box d(1):
// past 展開, 終了 and the first sign button.
void into_constant_box(Session& s) {
  s.answer(e2e::alt('a'));
  // Three Tabs for the stops named above, the fourth onto the box itself. A change in the drill's
  // tab order would send the digits of the callers elsewhere.
  for (int i = 0; i < 4; ++i) s.answer("\t");
}

// The scripts of the instruction counts: a fixed part, then `repeats` keys.
void digits_script(Session& s, int repeats) {
  into_constant_box(s);
  // The remainder keeps each key a digit: 12 repeats type 0 to 9, then 0 and 1.
  for (int i = 0; i < repeats; ++i) s.answer(std::string(1, static_cast<char>('0' + i % 10)));
}
void expand_script(Session& s, int repeats) {
  s.answer(e2e::alt('a'));
  // One press more than `repeats`, so the run with 0 repeats has a first 展開 too and its one-off
  // costs cancel: 21 presses less 1 leave the 20 that are counted.
  for (int i = 0; i <= repeats; ++i) s.answer(e2e::alt('c'));
}
// The first 出題 and a 展開 belong to the fixed part; only the later presses of Alt+A are counted.
void question_script(Session& s, int repeats) {
  s.answer(e2e::alt('a'));
  s.answer(e2e::alt('c'));
  for (int i = 0; i < repeats; ++i) s.answer(e2e::alt('a'));
}
// For subjects that take digits from their first screen on. With 0 repeats it sends nothing, which
// leaves start-up and exit alone.
void plain_digits_script(Session& s, int repeats) {
  for (int i = 0; i < repeats; ++i) s.answer(std::string(1, static_cast<char>('0' + i % 10)));
}

// The first event count of the profile's total, or -1 when the file cannot be read or has no such
// line. A "summary:" line wins over "totals:" wherever it stands.
long long callgrind_total(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long long total = -1;
  while (std::getline(in, line)) {
    // stoll skips the blank after the colon and stops at the next one, so "summary: 1200 35" gives
    // 1200.
    if (line.rfind("summary:", 0) == 0) total = std::stoll(line.substr(8));
    if (line.rfind("totals:", 0) == 0 && total < 0) total = std::stoll(line.substr(7));
  }
  return total;
}

// Sound cannot be had: a 展開 sounds the bell, and no audio thread's
// timing enters an instruction count.
const Env kNoSound{{"SDL_AUDIODRIVER", "none"}};

}  // namespace

Bench::Bench(const Programs& p, const Counts& counts)
    : counts_(counts),
      solnika_(solnika(p.solnika)),
      dialog_(dialog_menu()),
      dialog_input_(dialog_input()),
      floor_(floor_program(p.floor)) {
  // With no path the optional stays empty, and startup_and_memory() leaves out the comparison
  // rows.
  if (!p.shared_runtime.empty()) shared_runtime_ = solnika(p.shared_runtime);
}

// Finds the row by group and label, or adds it. Unit and goal count only in the call that adds it;
// later calls for the same row may leave the goal out, as instructions() does.
Figure& Bench::figure(const std::string& group, const std::string& label, const std::string& unit,
                      std::optional<Goal> goal) {
  for (Figure& f : figures_)
    if (f.group == group && f.label == label) return f;
  // Callers hold several of these references while more rows are added, so the container must not
  // move its elements.
  figures_.push_back(Figure{group, label, unit, {}, goal, {}});
  return figures_.back();
}

void Bench::startup_and_memory() {
  progress("start-up, " + std::to_string(counts_.startup_runs) + " runs of each");
  Figure& start =
      figure("Start-up", "exec to the end of the first screen", "ms", Goal{Goal::kRatioToFloor, 1.0});
  Figure& rss = figure("Memory", "resident size on the first screen", "KiB", Goal{Goal::kRatioToDialog, 0.9});
  Figure* shared_start = nullptr;
  Figure* shared_rss = nullptr;
  if (shared_runtime_) {
    // No goal: the package's link is shown for comparison.
    shared_start = &figure("Start-up", "the same, libstdc++ shared (the Debian package's link)", "ms");
    shared_rss = &figure("Memory", "the same, libstdc++ shared (the Debian package's link)", "KiB");
  }
  for (int run = 0; run < counts_.startup_runs; ++run) {
    for (const Subject* s : {&solnika_, &dialog_, &floor_}) {
      Session session(*s);
      // One session gives both samples, and the size is read before any key is sent.
      start.by_subject[s->name].add(session.startup_ms());
      rss.by_subject[s->name].add(static_cast<double>(ptytest::rss_kb(session.pid())));
    }
    if (shared_runtime_) {
      Session session(*shared_runtime_);
      // Filed as "solnika" so that this row has the same columns as the static link's, with which
      // it is compared.
      shared_start->by_subject["solnika"].add(session.startup_ms());
      shared_rss->by_subject["solnika"].add(static_cast<double>(ptytest::rss_kb(session.pid())));
    }
  }
  // Beside the same runs of the others, for the ratios.
  for (Figure* f : {shared_start, shared_rss})
    if (f)
      for (const char* other : {"dialog", "floor"})
        f->by_subject[other] = (f == shared_start ? start : rss).by_subject[other];
}

void Bench::key_bytes() {
  progress("bytes per key, " + std::to_string(counts_.byte_runs) + " runs of each");
  const std::string g = "Bytes written";
  // dialog's digit goes into its --inputbox, the rest to its menu.
  Figure& digit = figure(g, "a digit typed in a box (dialog: its --inputbox)", "B", Goal{Goal::kAtMost, 12});
  Figure& tab = figure(g, "a Tab from button to button", "B", Goal{Goal::kRatioToDialog, 1.0});
  Figure& question = figure(g, "出題 (Alt+A)", "B");
  Figure& expand = figure(g, "展開 (Alt+C), a wrong answer", "B");
  // 0.8 of the 2450 B it took before frames were repeated with rep.
  Figure& repaint = figure(g, "a full repaint (Ctrl+L)", "B", Goal{Goal::kAtMost, 1960});
  for (int run = 0; run < counts_.byte_runs; ++run) {
    {
      // The start menu, then (x+a)(x+b)'s first constant box.
      Session s(solnika_);
      // A repaint that writes nothing is not filed as 0 bytes, which would pass the goal; the
      // series stays empty and the note at the end takes its place.
      std::size_t repaint_bytes = s.answer(kCtrlL);
      if (repaint_bytes > 0) repaint.by_subject["solnika"].add(static_cast<double>(repaint_bytes));
      tab.by_subject["solnika"].add(static_cast<double>(s.answer("\t")));
      into_constant_box(s);
      // The order counts: the digit needs the focus in the box, 展開 then judges an answer holding
      // only that 5, and 出題 replaces the problem last.
      digit.by_subject["solnika"].add(static_cast<double>(s.answer("5")));
      expand.by_subject["solnika"].add(static_cast<double>(s.answer(e2e::alt('c'))));
      question.by_subject["solnika"].add(static_cast<double>(s.answer(e2e::alt('a'))));
      s.quit();
    }
    {
      // Tab takes the highlight from the list to the buttons' row.
      Session s(dialog_);
      tab.by_subject["dialog"].add(static_cast<double>(s.answer("\t")));
      repaint.by_subject["dialog"].add(static_cast<double>(s.answer(kCtrlL)));
    }
    {
      // The input box is another dialog command than the menu, hence a session of its own.
      Session s(dialog_input_);
      digit.by_subject["dialog"].add(static_cast<double>(s.answer("5")));
    }
    {
      Session s(floor_);
      digit.by_subject["floor"].add(static_cast<double>(s.answer("5")));
      repaint.by_subject["floor"].add(static_cast<double>(s.answer(kCtrlL)));
      s.quit();
    }
  }
  if (repaint.by_subject["solnika"].empty()) repaint.note = "no repaint";
}

void Bench::idle() {
  progress("idle, " + std::to_string(counts_.idle_seconds) + " s each");
  const seconds span(counts_.idle_seconds);
  const std::string g = "Idle over " + std::to_string(counts_.idle_seconds) + " s";
  // Files one watch under up to three rows. The system calls are filed only when they could be
  // counted, so that row may be absent.
  auto record = [&](const std::string& where, const std::string& who, const Idle& idle) {
    figure(g, where + ": CPU time", "ticks", Goal{Goal::kAtMost, 0})
        .by_subject[who]
        .add(static_cast<double>(idle.ticks));
    figure(g, where + ": wake-ups", "", Goal{Goal::kAtMost, 0})
        .by_subject[who]
        .add(static_cast<double>(idle.wakeups));
    if (idle.syscalls)
      figure(g, where + ": system calls", "", Goal{Goal::kAtMost, 0})
          .by_subject[who]
          .add(static_cast<double>(*idle.syscalls));
  };
  for (const Subject* s : {&solnika_, &dialog_, &floor_}) {
    Session session(*s);
    record("start menu", s->name, watch_idle(session.pid(), span));
  }

  // A right answer in (x+a)(x+b): the scale plays through SDL's disk driver
  // into the tap, which tells when it has ended.
  SoundTap tap;
  Session s(solnika_, tap.env());
  s.answer(e2e::alt('a'));
  std::optional<e2e::Quadratic> p = e2e::read_problem(s.term());
  // The constants have the sum b and the product c: b = 5 and c = 6 give 2 and 3. Empty when the
  // screen could not be read or nothing fits.
  std::optional<std::pair<int, int>> roots = p ? e2e::factor_constants(p->b, p->c) : std::nullopt;
  if (!roots) throw std::runtime_error("no problem to answer:\n" + s.term().screen_text());
  // Taken before the first key of the answer, so the scale falls after it and earlier sounds in
  // the tap do not count.
  Time asked = Clock::now();
  e2e::AnswerKeys keys;
  keys.sign(roots->first).number(roots->first).sign(roots->second).number(roots->second);
  // One byte at a time, each answered before the next is sent.
  for (char ch : keys.keys()) s.answer(std::string(1, ch));
  s.answer(e2e::alt('c'));
  if (!s.term().wait_for_text("正解です。", milliseconds(3000)))
    throw std::runtime_error("the answer was not right:\n" + s.term().screen_text());
  s.answer("\r");
  std::optional<Time> end = tap.wait_sound_end(asked, milliseconds(1000), milliseconds(20000));
  if (!end) throw std::runtime_error("the scale was not heard");
  // Counted from the end of the scale, not from the key press, so that playing it does not enter
  // the idle figures.
  std::this_thread::sleep_until(*end + seconds(5));
  record("5 s after the scale", "solnika", watch_idle(s.pid(), span));
}

void Bench::memory_after_drills() {
  progress("memory after every drill and a sound");
  Figure& rss = figure("Memory", "resident size after every drill and a sound", "KiB");
  for (int run = 0; run < counts_.byte_runs; ++run) {
    // The disk driver runs the program's real sound path without a sound card, and the samples are
    // thrown away.
    Session s(solnika_, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}});
    for (char letter : {'a', 'b', 'c', 'd'}) {
      s.answer(e2e::alt(letter));
      // Back to the menu before the next drill is chosen. The last drill stays open, for the 展開
      // below to sound in.
      if (letter != 'd') s.answer(e2e::alt('m'));
    }
    s.answer(e2e::alt('c'));
    std::this_thread::sleep_for(milliseconds(500));  // the tone is 0.27 s
    rss.by_subject["solnika"].add(static_cast<double>(ptytest::rss_kb(s.pid())));
    s.quit();
  }
}

// Runs `script` once under callgrind and returns the instructions of the whole run, start-up and
// exit included; instructions() subtracts those.
long long Bench::callgrind_ir(const Subject& subject, const Env& env, int repeats,
                              void (*script)(Session&, int)) {
  char name[] = "/tmp/solnika-callgrind-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  // Only the unique name is wanted; valgrind opens the file itself.
  close(fd);
  std::string file = name;
  {
    Session s(
        subject, env,
        {"/usr/bin/valgrind", "--tool=callgrind", "--log-file=/dev/null", "--callgrind-out-file=" + file},
        kUnderValgrind);
    script(s, repeats);
    // Callgrind writes its totals as the program exits, so the run must end properly before the
    // file is read.
    if (!s.quit()) throw std::runtime_error(subject.name + " did not end under valgrind");
  }
  long long total = callgrind_total(file);
  // BENCH_KEEP_CALLGRIND keeps the profiles, for callgrind_annotate.
  if (std::getenv("BENCH_KEEP_CALLGRIND"))
    std::cerr << "bench: kept " << file << " (" << subject.name << ", " << repeats << ")\n";
  else
    std::remove(file.c_str());
  // Checked after the file is removed, so a failed run leaves no temporary file unless profiles
  // are kept.
  if (total < 0) throw std::runtime_error("no callgrind total for " + subject.name);
  return total;
}

void Bench::instructions() {
  const int keys = counts_.callgrind_keys, presses = counts_.callgrind_presses;
  progress("instructions (callgrind), " + std::to_string(keys) + " digits, " + std::to_string(presses) +
           " presses");
  const std::string g = "Instructions (callgrind)";
  // Each figure is the difference of two runs that differ only in the keys
  // counted, divided by their number: start-up and exit cancel out.
  auto per = [&](const Subject& s, const Env& env, int n, void (*script)(Session&, int)) {
    // With n = 100, totals of 1,500,000 and 1,000,000 make 5,000 a key. `n` must not be 0.
    long long with = callgrind_ir(s, env, n, script), without = callgrind_ir(s, env, 0, script);
    return static_cast<double>(with - without) / n;
  };
  figure(g, "per typed digit (dialog: its --inputbox)", "", Goal{Goal::kRatioToFloor, 1.3})
      .by_subject["solnika"]
      .add(per(solnika_, kNoSound, keys, digits_script));
  figure(g, "per typed digit (dialog: its --inputbox)", "")
      .by_subject["dialog"]
      .add(per(dialog_input_, {}, keys, plain_digits_script));
  figure(g, "per typed digit (dialog: its --inputbox)", "")
      .by_subject["floor"]
      .add(per(floor_, {}, keys, plain_digits_script));
  figure(g, "per 出題", "").by_subject["solnika"].add(per(solnika_, kNoSound, presses, question_script));
  figure(g, "per 展開 (bell instead of sound)", "")
      .by_subject["solnika"]
      .add(per(solnika_, kNoSound, presses, expand_script));
}

void Bench::sound() {
  progress("sound latency, " + std::to_string(counts_.sound_runs) + " runs");
  const std::string g = "Sound: 展開 to the first sample handed to SDL (disk driver)";
  Figure& first = figure(g, "the first sound of a run", "ms", Goal{Goal::kAtMost, 30});
  Figure& open = figure(g, "a later one, 1 s after the last (device open)", "ms", Goal{Goal::kAtMost, 10});
  Figure& closed =
      figure(g, "a later one, 5 s after the last (device closed)", "ms", Goal{Goal::kAtMost, 10});
  // One tap serves all the runs; the time of each press tells its sound from the earlier ones.
  SoundTap tap;
  for (int run = 0; run < counts_.sound_runs; ++run) {
    Session s(solnika_, tap.env());
    s.answer(e2e::alt('a'));
    // Presses 展開, files the delay to the first sample and returns when the tone ended, from which
    // the next pause is counted.
    auto tone = [&](Figure& f) {
      // The clock is read before the key is sent, so its way through the terminal is part of the
      // latency.
      Time pressed = Clock::now();
      s.term().send(e2e::alt('c'));
      std::optional<Time> heard = tap.first_sound_after(pressed, milliseconds(5000));
      if (!heard) throw std::runtime_error("展開 sounded nothing");
      f.by_subject["solnika"].add(ms_between(pressed, *heard));
      s.term().wait_quiet(milliseconds(100), milliseconds(2000));
      std::optional<Time> end = tap.wait_sound_end(pressed, milliseconds(200), milliseconds(5000));
      // If no end was seen, the pause starts now, which can only make it longer.
      return end.value_or(Clock::now());
    };
    // The order makes the three cases: a new session has not sounded yet, after 1 s the device is
    // still open, and after 5 s it has been closed.
    Time end = tone(first);
    std::this_thread::sleep_until(end + seconds(1));
    end = tone(open);
    std::this_thread::sleep_until(end + seconds(5));
    tone(closed);
    s.quit();
  }
}

}  // namespace bench
