/*
 * Writes the record as CSV: the reader hands over one 展開 at a time, small helpers turn its fields
 * into text, and write_row joins the cells and sends the line to the stream at once. Names of
 * drills and mistakes are looked up in tables, and an id found in none is shown as it is.
 */
#include "record/record_csv.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "forms/catalogue.h"
#include "texts/texts.h"

namespace web {

namespace {

// What a spreadsheet takes for the start of a formula, half- and full-width
// (a Japanese spreadsheet reads ＝ as =).
bool starts_formula(std::string_view text) {
  constexpr std::string_view kHalfWidth = "=+-@\t\r";
  constexpr std::string_view kFullWidth[] = {"＝", "＋", "－", "＠"};
  if (text.empty()) return false;
  if (kHalfWidth.find(text.front()) != std::string_view::npos) return true;
  // A full-width sign is several bytes in UTF-8, so a whole prefix is compared; substr just gives
  // less when the text is shorter.
  for (std::string_view c : kFullWidth)
    if (text.substr(0, c.size()) == c) return true;
  return false;
}

}  // namespace

std::string csv_cell(std::string_view text) {
  // Always quoted: a spreadsheet that splits at another character (";",
  // a tab) finds no cell of its own inside the quotes.
  std::string cell = "\"";
  // The apostrophe goes inside the quotes: =1+2 becomes "'=1+2". A problem that begins with －,
  // such as －x²＋6, gets one too.
  if (starts_formula(text)) cell += '\'';
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

std::string drill_name(const std::string& form) {
  const forms::DrillEntry* d = forms::find_drill(form);
  return d ? d->record_name : form;
}

std::string mistake_name(const std::string& id) {
  for (const texts::MistakeText& m : texts::kMistakes)
    if (id == m.id) return m.name;
  return id;
}

// Zero terms are dropped and a leading plus is left out: 1, -5, 6 gives "x²－5x＋6", and three zeros
// give "0".
std::string problem_text(int pa, int pb, int pc) {
  std::string out;
  auto term = [&](int k, const char* x) {
    if (k == 0) return;
    if (k < 0)
      out += "－";
    else if (!out.empty())
      out += "＋";
    // A coefficient of 1 is left unwritten before x² or x, but the constant term, whose x is
    // empty, keeps it: "x²＋1".
    if (std::abs(k) != 1 || *x == '\0') out += std::to_string(std::abs(k));
    out += x;
  };
  term(pa, "x²");
  term(pb, "x");
  term(pc, "");
  return out.empty() ? "0" : out;
}

namespace {

std::string verdict_text(const RecordedExpansion& e) {
  if (e.correct) return texts::kRecordRight;
  return e.wrong_form ? texts::kWrongForm : texts::kRecordWrong;
}

std::string wrong_text(const RecordedExpansion& e) {
  static const char* const kNames[] = {texts::kSquareCoefficient, texts::kXCoefficient, texts::kConstantTerm};
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (!e.wrong[static_cast<std::size_t>(i)]) continue;
    if (!out.empty()) out += texts::kListSeparator;
    out += kNames[i];
  }
  return out;
}

// A row of text cells, but for the numbers among them (level, question).
struct Cell {
  Cell(std::string t, bool n = false) : text(std::move(t)), number(n) {}
  Cell(const char* t) : text(t) {}
  std::string text;
  bool number = false;
};

void write_row(std::ostream& out, const std::vector<Cell>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out << ',';
    // A number goes out without quotes or guard, so only text made by the program may be marked as
    // one.
    out << (cells[i].number ? cells[i].text : csv_cell(cells[i].text));
  }
  out << "\r\n";
}

Cell number(int n) { return {std::to_string(n), true}; }

}  // namespace

void write_csv(std::ostream& out, const RecordReader& record, CsvScope scope,
               const std::optional<std::string>& class_code, rt::Clock& clock) {
  std::optional<Day> day;
  // The day is fixed once before reading, so an export running past midnight keeps to it; left
  // empty, it sets no limit.
  if (scope == CsvScope::kToday) day = local_day(clock.unix_ms());
  out << "\xEF\xBB\xBF";
  write_row(out, std::vector<Cell>(std::begin(texts::kCsvHeader), std::end(texts::kCsvHeader)));
  record.expansions(day, class_code, [&](const RecordedExpansion& e) {
    // A pupil not on the class list has no 出席番号: an empty cell.
    Cell seat = e.listed ? number(e.number) : Cell(std::string(), true);
    // The order here must match the columns of texts::kCsvHeader, as nothing checks it.
    write_row(out, {local_text(e.unix_ms), e.class_code, seat, e.name, drill_name(e.drill), number(e.level),
                    number(e.question), problem_text(e.pa, e.pb, e.pc), e.answer, verdict_text(e),
                    wrong_text(e), mistake_name(e.mistake), e.hint});
  });
}

void write_csv(std::ostream& out, const RecordStore& record, CsvScope scope,
               const std::optional<std::string>& class_code, rt::Clock& clock) {
  RecordReader reader(record.path());
  write_csv(out, reader, scope, class_code, clock);
}

}  // namespace web
