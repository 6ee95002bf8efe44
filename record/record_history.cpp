#include "record/record_history.h"

#include "record/record_time.h"
#include "texts/texts.h"

namespace web {

std::string pupil_key(const std::string& /*class_code*/, const std::string& name, std::int64_t listed,
                      int number) {
  // As the teacher's page numbers a pupil of the list.
  return listed ? std::to_string(number) + texts::kPageNumberAfter + " " + name : name;
}

history::History read_history(const RecordReader& record, const std::string& class_code, history::Span span) {
  // Times are UTC text whose order is time order: the range is two
  // comparisons the time index answers. Version 1 kept no mistake; versions
  // before 5 no class lists, whose pupils are named as the list names them now;
  // before 6 no answers from home.
  const bool lists = record.version() >= 5;
  const std::string text =
      std::string("SELECT e.time, ") + (lists ? "COALESCE(p.name, e.name)" : "e.name") +
      ", e.drill, e.level, e.correct, " + (record.version() >= 2 ? "e.mistake" : "NULL") + ", " +
      (lists ? "e.pupil, p.number, " : "NULL, NULL, ") +
      (record.version() >= 6 ? "CASE WHEN e.practice_id IS NULL THEN 0 ELSE 1 END" : "0") +
      (lists ? " FROM expansions e LEFT JOIN pupils p ON p.id = e.pupil" : " FROM expansions e") +
      " WHERE e.class = ?1 AND e.time >= ?2 AND e.time < ?3 ORDER BY e.time, e.id";
  history::Builder built;
  history::Answer a;
  record.query(text, {class_code, utc_text(span.from), utc_text(span.to)}, [&](const RecordReader::Row& row) {
    a.unix_ms = unix_ms_of(row.text(0)).value_or(0);
    // NULL reads 0: a row of no listed pupil.
    a.pupil = pupil_key(class_code, row.text(1), row.integer(6), static_cast<int>(row.integer(7)));
    a.drill = row.text(2);
    a.level = static_cast<int>(row.integer(3));
    a.correct = row.integer(4) != 0;
    a.mistake = row.text(5);
    a.at_home = row.integer(8) != 0;
    built.add(a);
  });
  return built.take();
}

}  // namespace web
