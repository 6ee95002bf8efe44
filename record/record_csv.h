// The record as CSV, for a spreadsheet: UTF-8 with a byte order mark (so
// that a spreadsheet reads the Japanese right), CRLF line ends, RFC 4180
// quoting, a header row in Japanese, one row per 展開 in the server's local
// time. Every cell but the numbers is quoted, and one that a spreadsheet
// would take for a formula (beginning with = + - @ or their full-width
// forms, a tab or a carriage return) gets a leading apostrophe: a pupil's
// name is outside input.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "record/record_reader.h"
#include "record/record_store.h"
#include "runtime/clock_random.h"

namespace web {

enum class CsvScope {
  kToday,  // the server's local calendar day, by `clock`
  kAll,
};

// Writes the record of one class (or of all, without `class_code`); reads
// through a connection of its own, so it may run while the server writes.
// Throws RecordError when the file cannot be read.
void write_csv(std::ostream& out, const RecordReader& record, CsvScope scope,
               const std::optional<std::string>& class_code, rt::Clock& clock);
void write_csv(std::ostream& out, const RecordStore& record, CsvScope scope,
               const std::optional<std::string>& class_code, rt::Clock& clock);

// One text cell as written: quoted, and guarded as needed.
std::string csv_cell(std::string_view text);

// The drill's name as the start menu gives it (its form's name when unknown),
// and the problem pa x² + pb x + pc as the drill writes it ("x²＋5x＋6").
std::string drill_name(const std::string& form);
std::string problem_text(int pa, int pb, int pc);
// The name of the mistake pattern `id` ("" for none, the id itself when unknown).
std::string mistake_name(const std::string& id);

}  // namespace web
