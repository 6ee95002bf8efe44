#include "record/record_history.h"

#include "record/record_time.h"

namespace web {

std::string pupil_key(const std::string& /*class_code*/, const std::string& name) { return name; }

history::History read_history(const RecordReader& record, const std::string& class_code, history::Span span) {
  // Times are UTC text whose order is time order: the range is two
  // comparisons the time index answers. Version 1 kept no mistake.
  const std::string text = std::string("SELECT time, name, drill, level, correct, ") +
                           (record.version() >= 2 ? "mistake" : "NULL") +
                           " FROM expansions WHERE class = ?1 AND time >= ?2 AND time < ?3 ORDER BY time, id";
  history::Builder built;
  history::Answer a;
  record.query(text, {class_code, utc_text(span.from), utc_text(span.to)}, [&](const RecordReader::Row& row) {
    a.unix_ms = unix_ms_of(row.text(0)).value_or(0);
    a.pupil = pupil_key(class_code, row.text(1));
    a.drill = row.text(2);
    a.level = static_cast<int>(row.integer(3));
    a.correct = row.integer(4) != 0;
    a.mistake = row.text(5);
    built.add(a);
  });
  return built.take();
}

}  // namespace web
