// The rows a class's history is made of (record/history.h), read from the
// record. All the SQL of the history is here, standard and parameterised,
// so that another kind of database takes it as it is.
#pragma once

#include <cstdint>
#include <string>

#include "record/history.h"
#include "record/record_reader.h"

namespace web {

// Who a row's pupil is, within the row's class: today the name the pupil
// gave (every pupil without one is the one "no name"). The one place that
// says so: a class list's pupil would be keyed here.
std::string pupil_key(const std::string& class_code, const std::string& name);

// The history of `class_code` ("" the default class) over `span`. Throws
// RecordError when the record cannot be read.
history::History read_history(const RecordReader& record, const std::string& class_code, history::Span span);

}  // namespace web
