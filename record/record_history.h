// The rows a class's history is made of (record/history.h), read from the
// record. All the SQL of the history is here, standard and parameterised,
// so that another kind of database takes it as it is.
#pragma once

#include <cstdint>
#include <string>

#include "record/history.h"
#include "record/record_reader.h"

namespace web {

// Who a row's pupil is, within the row's class: the class list's pupil
// (`listed`, not 0) by 出席番号 and the list's name, "12番 佐藤 華子",
// whatever device they answered from; else the name the pupil gave (every
// pupil without one is the one "no name").
std::string pupil_key(const std::string& class_code, const std::string& name, std::int64_t listed = 0,
                      int number = 0);

// The history of `class_code` ("" the default class) over `span`. Throws
// RecordError when the record cannot be read.
history::History read_history(const RecordReader& record, const std::string& class_code, history::Span span);

}  // namespace web
