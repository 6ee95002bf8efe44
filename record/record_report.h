// solnika --report FILE: a summary of the record per pupil, for the
// terminal: each pupil's sessions, answers, right and wrong, last seen, and
// the right answers of each drill and level.
#pragma once

#include <string>

#include "record/record_reader.h"

namespace web {

// The summary as printed, in the local time, headed by `path` (the record
// as messages name it); throws RecordError when it cannot be read.
std::string report_text(const RecordReader& record, const std::string& path);

// Prints the summary of the record `path` (a file or a PostgreSQL
// database); refuses (on standard error, exit status 1) one that holds no
// record. The exit status.
int report(const std::string& path);

}  // namespace web
