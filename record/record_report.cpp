/*
 * Adds up a record per pupil and lays the result out as an aligned text table. Sessions are read
 * first and expansions second, both into one map keyed by Who, so a pupil with only one of the two
 * still gets a row. All cells are made before any line is written, since the column widths depend
 * on them. report wraps this for the command line and turns a RecordError into a message and an
 * exit status.
 */
#include "record/record_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "forms/catalogue.h"
#include "record/record_csv.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "runtime/text.h"
#include "session/plain_text.h"
#include "texts/texts.h"

namespace web {

namespace {

// Wrong answers are not stored: they are answers minus right.
struct Tally {
  int right = 0, answers = 0;
};

struct PupilTally {
  std::string name;
  int number = 0;  // 出席番号, for a pupil of the class list
  bool listed = false;
  int sessions = 0;
  Tally all;
  std::int64_t last = 0;
  std::map<std::pair<std::string, int>, Tally> by_drill;  // (form, level)
  std::map<std::string, int> mistakes;                    // wrong answers by pattern id
};

// What the record holds is shown as text: a control character in it (the
// file may come from anywhere) never reaches the terminal as one.
std::string shown(const std::string& text) {
  std::string out;
  // Each unprintable character becomes one "?", so the number of characters stays the same.
  for (char32_t c : rt::utf8_decode(text)) out += rt::is_printable(c) ? rt::utf8_encode(c) : "?";
  return out;
}

std::string pad_right(const std::string& text, int width) {
  // The width comes from text_width, as a byte count would misalign Japanese text. The max
  // matters: a negative difference cast to size_t would ask for a huge string. Text wider than
  // `width` is returned whole.
  return text + std::string(static_cast<std::size_t>(std::max(0, width - rt::text_width(text))), ' ');
}
std::string pad_left(const std::string& text, int width) {
  return std::string(static_cast<std::size_t>(std::max(0, width - rt::text_width(text))), ' ') + text;
}

// "間違いの型  符号が片方違う 3、その他 1": the most frequent first.
std::string mistakes_line(const std::map<std::string, int>& mistakes) {
  std::vector<std::pair<std::string, int>> by_count(mistakes.begin(), mistakes.end());
  // The map gives the ids in order and the stable sort keeps that order among equal counts: a 1, b
  // 3, c 1 becomes b 3, a 1, c 1.
  std::stable_sort(by_count.begin(), by_count.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string line = std::string("    ") + texts::kReportMistakes + "  ";
  for (std::size_t i = 0; i < by_count.size(); ++i) {
    if (i) line += texts::kListSeparator;
    line += shown(mistake_name(by_count[i].first)) + " " + std::to_string(by_count[i].second);
  }
  return line + "\n";
}

// Drills in the start menu's order, then any other.
int drill_order(const std::string& form) {
  const auto drills = forms::drills();
  const forms::DrillEntry* d = forms::find_drill(form);
  // The index within the menu, 2 for its third drill; an unknown form gets the menu's size and so
  // sorts after them all. The subtraction needs find_drill to point into the same array that
  // drills() gives.
  return static_cast<int>(d ? d - drills.data() : std::ssize(drills));
}

// Who a row is of: a pupil of the class list by their id, whatever device
// they joined from, listed first by 出席番号; any other by the name given.
// Names that look the same are one pupil's, as on the teacher's page.
struct Who {
  std::string class_code;
  bool by_name = false;
  int number = 0;
  std::int64_t listed = 0;
  std::string name;
  // false sorts before true, so within a class listed pupils precede names. The id follows the
  // number, which keeps two pupils with the same number apart.
  bool operator<(const Who& o) const {
    return std::tie(class_code, by_name, number, listed, name) <
           std::tie(o.class_code, o.by_name, o.number, o.listed, o.name);
  }
};

template <typename Row>
Who who_of(const Row& r) {
  // The name is left out of a listed pupil's key, so that it cannot split their row.
  if (r.listed) return Who{r.class_code, false, r.number, r.listed, ""};
  return Who{r.class_code, true, 0, 0, name_as_shown(r.name)};
}

template <typename Row>
PupilTally& tally_of(std::map<Who, PupilTally>& pupils, const Row& r) {
  // Makes an empty tally the first time a pupil is met; the fields below are set again from each
  // row, so the last row read decides them.
  PupilTally& p = pupils[who_of(r)];
  p.listed = r.listed != 0;
  p.number = r.number;
  p.name = r.listed ? r.name : name_as_shown(r.name);
  return p;
}

}  // namespace

std::string report_text(const RecordReader& record, const std::string& path) {
  std::map<Who, PupilTally> pupils;
  record.sessions([&](const RecordedSession& s) {
    PupilTally& p = tally_of(pupils, s);
    ++p.sessions;
    // A session without an end counts by its start, as 0 never wins over it.
    p.last = std::max({p.last, s.started, s.ended.value_or(0)});
  });
  record.expansions(std::nullopt, std::nullopt, [&](const RecordedExpansion& e) {
    PupilTally& p = tally_of(pupils, e);
    // One answer is counted twice, in the pupil's total and under its form and level.
    for (Tally* t : {&p.all, &p.by_drill[{e.drill, e.level}]}) {
      ++t->answers;
      t->right += e.correct;
    }
    // A wrong answer that fits no pattern is left out here, so these counts can add up to less
    // than the wrong answers.
    if (!e.correct && !e.mistake.empty()) ++p.mistakes[e.mistake];
    p.last = std::max(p.last, e.unix_ms);
  });
  std::string out = std::string(texts::kReportTitle) + " " + shown(path) + "\n";
  // A pupil with sessions but no answers still makes an entry, so this holds only when both reads
  // gave nothing.
  if (pupils.empty()) return out + texts::kReportEmpty + "\n";

  using Row = std::vector<std::string>;
  std::vector<Row> rows = {{texts::kReportClass, texts::kReportNumber, texts::kReportName,
                            texts::kReportSessions, texts::kReportAnswers, texts::kReportRight,
                            texts::kReportWrong, texts::kReportLastSeen}};
  for (const auto& [who, p] : pupils)
    rows.push_back({who.class_code.empty() ? texts::kReportDefaultClass : shown(who.class_code),
                    p.listed ? std::to_string(p.number) : "",
                    p.name.empty() ? texts::kReportNoName : shown(p.name), std::to_string(p.sessions),
                    std::to_string(p.all.answers), std::to_string(p.all.right),
                    std::to_string(p.all.answers - p.all.right), local_text(p.last)});
  std::vector<int> width(rows.front().size(), 0);
  for (const Row& r : rows)
    for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], rt::text_width(r[i]));
  // Class, name and last seen are padded on the right, the other columns on the left. Padding of
  // the last column would trail, so spaces at the end are cut.
  auto line = [&](const Row& r) {
    std::string l;
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i) l += "  ";
      // Names on the left, numbers and counts on the right.
      l += (i == 0 || i == 2 || i + 1 == r.size()) ? pad_right(r[i], width[i]) : pad_left(r[i], width[i]);
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    return l + "\n";
  };
  out += line(rows.front());
  // rows[0] is the heading. This loop walks the unchanged map in the order that filled `rows`, so
  // row n belongs to the nth pupil.
  std::size_t row = 1;
  for (const auto& [who, p] : pupils) {
    out += line(rows[row++]);
    std::vector<std::pair<std::pair<std::string, int>, Tally>> drills(p.by_drill.begin(), p.by_drill.end());
    // Menu order first, then level. Forms outside the menu share one rank, so they go by level,
    // and by form within a level.
    std::stable_sort(drills.begin(), drills.end(), [](const auto& a, const auto& b) {
      return std::make_tuple(drill_order(a.first.first), a.first.second) <
             std::make_tuple(drill_order(b.first.first), b.first.second);
    });
    for (const auto& [drill, t] : drills)
      out += "    " + shown(drill_name(drill.first)) + " " + texts::kLevel + std::to_string(drill.second) +
             "  " + texts::kReportRight + " " + std::to_string(t.right) + texts::kReportOutOf +
             std::to_string(t.answers) + "\n";
    if (!p.mistakes.empty()) out += mistakes_line(p.mistakes);
  }
  return out;
}

int report(const std::string& path) {
  try {
    RecordReader reader(path);
    // The whole text is made before printing, so a read that fails midway leaves standard output
    // empty.
    std::string text = report_text(reader, shown_target(path));
    std::fputs(text.c_str(), stdout);
    return 0;
  } catch (const RecordError& e) {
    std::fprintf(stderr, "solnika: %s\n", e.what());
    return 1;
  }
}

}  // namespace web
