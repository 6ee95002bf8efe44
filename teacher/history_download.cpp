/*
 * Decides what a request for a class's history gets by checking the key, then the writer, then the
 * days, and returns at the first refusal, so the writer is called only when all three pass.
 */
#include "teacher/history_download.h"

#include <charconv>

#include "teacher/records_download.h"

namespace web {

namespace {

// The N of "days=N"; kHistoryDays without a query; 0 for anything else.
int days_of(std::string_view query) {
  if (query.empty()) return kHistoryDays;
  constexpr std::string_view kName = "days=";
  if (!query.starts_with(kName)) return 0;
  query.remove_prefix(kName.size());
  int days = 0;
  auto [end, ec] = std::from_chars(query.data(), query.data() + query.size(), days);
  // from_chars stops without an error at the first character it cannot use, so "7x" is caught by
  // the end check; "-7" parses and fails the lower bound, and an overflowing number sets ec.
  if (ec != std::errc() || end != query.data() + query.size() || days < 1 || days > kHistoryMostDays)
    return 0;
  return days;
}

}  // namespace

HistoryDownload history_download(std::string_view authorization, std::string_view query,
                                 const std::string& class_code, const TeacherKey& key,
                                 const HistoryWriter& write) {
  HistoryDownload out;
  if (!bearer_key_matches(authorization, key)) {
    out.refusal = HistoryRefusal::NoKey;
    return out;
  }
  if (!write) {
    out.refusal = HistoryRefusal::NoRecord;
    return out;
  }
  int days = days_of(query);
  if (days == 0) {
    out.refusal = HistoryRefusal::BadDays;
    return out;
  }
  std::optional<std::string> json = write(class_code, days);
  if (!json)
    out.refusal = HistoryRefusal::Unreadable;
  else
    out.json = std::move(*json);
  return out;
}

}  // namespace web
