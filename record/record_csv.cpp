#include "record/record_csv.h"

#include <cstdlib>
#include <vector>

#include "forms/catalogue.h"
#include "texts/texts.h"

namespace web {

std::string csv_cell(std::string_view text) {
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) cell = "'";
  cell += text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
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

std::string problem_text(int pa, int pb, int pc) {
  std::string out;
  auto term = [&](int k, const char* x) {
    if (k == 0) return;
    if (k < 0)
      out += "－";
    else if (!out.empty())
      out += "＋";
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

void write_row(std::ostream& out, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out << ',';
    out << csv_cell(cells[i]);
  }
  out << "\r\n";
}

}  // namespace

void write_csv(std::ostream& out, const RecordReader& record, CsvScope scope,
               const std::optional<std::string>& class_code, rt::Clock& clock) {
  std::optional<Day> day;
  if (scope == CsvScope::kToday) day = local_day(clock.unix_ms());
  out << "\xEF\xBB\xBF";
  write_row(out, std::vector<std::string>(std::begin(texts::kCsvHeader), std::end(texts::kCsvHeader)));
  record.expansions(day, class_code, [&](const RecordedExpansion& e) {
    write_row(out, {local_text(e.unix_ms), e.class_code, e.name, drill_name(e.drill), std::to_string(e.level),
                    std::to_string(e.question), problem_text(e.pa, e.pb, e.pc), e.answer, verdict_text(e),
                    wrong_text(e), mistake_name(e.mistake), e.hint});
  });
}

void write_csv(std::ostream& out, const RecordStore& record, CsvScope scope,
               const std::optional<std::string>& class_code, rt::Clock& clock) {
  RecordReader reader(record.path());
  write_csv(out, reader, scope, class_code, clock);
}

}  // namespace web
