// A class's history (record/history.h) as the JSON the teacher's page
// draws its charts from (server/PROTOCOL.md, "The class's history").
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "record/history.h"

namespace web {

// `from_day` and `to_day` are the span's first and last local days; every
// day and week between them is listed, those without answers too, so the
// page draws a term's calendar as the server's clock sees it.
nlohmann::json history_json(const history::History& h, const std::string& class_code, history::Span span);

}  // namespace web
