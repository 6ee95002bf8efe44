/*
 * Turns the collected figures into one Markdown document: the facts of the run, then a table for
 * each group, then the micro-benchmarks when there are some. A row passes through small helpers
 * that look a subject up by name and give its spread, its ratio to dialog and the verdict on the
 * goal. In cells and ratios a subject without runs becomes a dash, while a goal without solnika's
 * runs counts as short. The helpers keep no state, so the order of the figures alone decides the
 * order of the output.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace bench {
namespace {

// These are the keys into by_subject as well as the column order, so they must stay in step with
// the table header written in markdown().
const char* const kSubjects[] = {"solnika", "dialog", "floor"};

std::string number(double v) {
  char buf[64];
  // Whole values and values from 100 up lose their decimals, the rest keep two: 3 gives "3", 123.4
  // gives "123" and 2.5 gives "2.50".
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (std::fabs(v) >= 100)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The empty test has to come first, since min() and max() dereference an end iterator on an empty
// series. A single run stands alone because its three values would be equal; runs of 1, 2 and 4
// give "1 / **2** / 4".
std::string cell(const Series& s) {
  if (s.empty()) return "–";
  if (s.runs.size() == 1) return number(s.runs[0]);
  return number(s.min()) + " / **" + number(s.median()) + "** / " + number(s.max());
}

// Divides the median of `who` by dialog's, so medians of 3 and 2 give "1.50×". The dash covers a
// subject that is absent, one without runs, and a dialog median of zero, the last two through
// ratio().
std::string ratio_text(const Figure& f, const char* who) {
  auto a = f.by_subject.find(who), d = f.by_subject.find("dialog");
  if (a == f.by_subject.end() || d == f.by_subject.end()) return "–";
  std::optional<double> r = ratio(a->second, d->second);
  if (!r) return "–";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f×", *r);
  return buf;
}

std::string goal_text(const Figure& f) {
  if (!f.goal) return "";
  auto it = f.by_subject.find("solnika");
  bool have = it != f.by_subject.end() && !it->second.empty();
  std::string want = f.goal->kind == Goal::kRatioToDialog  ? "≤ " + number(f.goal->limit) + "× dialog"
                     : f.goal->kind == Goal::kRatioToFloor ? "≤ " + number(f.goal->limit) + "× floor"
                                                           : "≤ " + number(f.goal->limit) + " " + f.unit;
  // A goal that was not measured is reported as short, not left blank. Returning here also keeps
  // median() below from indexing an empty vector.
  if (!have) return want + ": **short**";
  double mine = it->second.median();
  bool met;
  if (f.goal->kind == Goal::kAtMost) {
    met = mine <= f.goal->limit;
  } else {
    auto d = f.by_subject.find(f.goal->kind == Goal::kRatioToFloor ? "floor" : "dialog");
    std::optional<double> r = d == f.by_subject.end() ? std::nullopt : ratio(it->second, d->second);
    // Without a ratio, because the other subject has no runs or a median of 0, only a median of 0
    // meets the goal. With a limit of 1.5, medians of 3 and 2 are met exactly, as the limit itself
    // is allowed.
    met = r ? *r <= f.goal->limit : mine == 0;
  }
  return want + (met ? ": met" : ": **short**");
}

}  // namespace

std::string markdown(const RunInfo& info, const std::deque<Figure>& figures,
                     const std::vector<MicroResult>& micro) {
  std::ostringstream out;
  out << "# Benchmark results\n\n"
      << "Written by `make bench`; the subjects took turns, each on its own 80×25 pseudo-terminal "
         "(TERM=xterm-256color, C.UTF-8). Cells are min / **median** / max over the runs; ratios are of "
         "medians, to dialog's.\n\n"
      << "- Date: " << info.date << "\n"
      << "- Machine: " << info.machine << "\n"
      << "- Load average before / after: " << info.load_before << " / " << info.load_after << "\n"
      << "- Build: " << info.build << "\n"
      << "- Runs: " << info.counts.startup_runs << " start-ups of each, " << info.counts.byte_runs
      << " sessions for bytes and memory, " << info.counts.sound_runs << " for sound; callgrind over "
      << info.counts.callgrind_keys << " digits and " << info.counts.callgrind_presses
      << " presses; the whole run took " << number(info.seconds) << " s\n"
      << "- Subjects: `solnika` (release build); `dialog --menu` with five items (Debian's dialog); "
         "`floor`, bench/floor.c, a bare ncursesw program drawing one full screen\n\n";
  // Groups keep the order in which they first appear, which a sorted set would lose. The figures
  // of one group need not be neighbours, as each table goes through all of them again.
  std::vector<std::string> groups;
  for (const Figure& f : figures)
    if (std::find(groups.begin(), groups.end(), f.group) == groups.end()) groups.push_back(f.group);
  for (const std::string& group : groups) {
    out << "\n## " << group << "\n\n"
        << "| figure | solnika | dialog | floor | solnika ÷ dialog | floor ÷ dialog | goal |\n"
        << "| --- | --- | --- | --- | --- | --- | --- |\n";
    for (const Figure& f : figures) {
      if (f.group != group) continue;
      out << "| " << f.label << (f.unit.empty() ? "" : " (" + f.unit + ")");
      for (const char* who : kSubjects) {
        auto it = f.by_subject.find(who);
        std::string text = it == f.by_subject.end() ? "–" : cell(it->second);
        // cell() gives the same dash for an empty series as is used for an absent one, so this one
        // comparison lets the note explain both. Only solnika's column shows it.
        if (std::string(who) == "solnika" && text == "–" && !f.note.empty()) text = f.note;
        out << " | " << text;
      }
      out << " | " << ratio_text(f, "solnika") << " | " << ratio_text(f, "floor") << " | " << goal_text(f)
          << " |\n";
    }
  }
  if (!micro.empty()) {
    out << "\n## Micro-benchmarks (Google Benchmark, CPU time per iteration)\n\n"
        << "| benchmark | time |\n| --- | --- |\n";
    for (const MicroResult& m : micro)
      out << "| " << m.name << " | " << number(m.time) << " " << m.unit << " |\n";
  }
  return out.str();
}

}  // namespace bench
