// A class's history for its teacher's page: GET
// /c/CODE/teacher/history.json?days=N with the teacher's key as
// "Authorization: Bearer KEY", as the CSV is asked for. What the teacher
// may have, and what it is; the HTTP around it is the server's
// (server/history_response.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "teacher/teacher_key.h"

namespace web {

// The history of `class_code` over the last `days` local days, today's
// included, as JSON (teacher/history_json.h); nothing when the record
// cannot be read (said where the administrator looks).
using HistoryWriter = std::function<std::optional<std::string>(const std::string& class_code, int days)>;

inline constexpr int kHistoryDays = 91;       // without days=N: a school term
inline constexpr int kHistoryMostDays = 366;  // a school year and a day

enum class HistoryRefusal { None, NoKey, NoRecord, BadDays, Unreadable };

struct HistoryDownload {
  HistoryRefusal refusal = HistoryRefusal::None;
  std::string json;
};

// Refused without the right key, without a record, or for days that are no
// whole number from 1 to kHistoryMostDays.
HistoryDownload history_download(std::string_view authorization, std::string_view query,
                                 const std::string& class_code, const TeacherKey& key,
                                 const HistoryWriter& write);

}  // namespace web
