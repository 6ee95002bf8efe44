// A record file opened read-only, apart from the server that writes it
// (WAL lets it read while the server writes): what the CSV and
// solnika --report read. Needs no lock.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "record/record_time.h"

namespace web {

struct RecordedExpansion {
  std::int64_t unix_ms = 0;
  std::string class_code, name, drill;
  int level = 0, question = 0;
  int pa = 0, pb = 0, pc = 0;
  std::string answer;
  bool correct = false;
  bool wrong_form = false;  // every coefficient right, not the answer's form
  std::array<bool, 3> wrong{};
  std::string mistake;  // the pattern's id; "" when right, or kept before patterns were
  // The pupil of the class list who answered (0 for a name, or kept
  // before the lists were), and their 出席番号; `name` is then the list's.
  std::int64_t listed = 0;
  int number = 0;
  std::string hint;  // the hint shown after the answer; "" when none, or kept before hints were
};

struct RecordedSession {
  std::string class_code, name;
  std::int64_t listed = 0;  // as RecordedExpansion's
  int number = 0;
  std::int64_t started = 0;
  std::optional<std::int64_t> ended;
};

class RecordReader {
 public:
  // Throws RecordError when FILE cannot be opened or holds no record of
  // this program's version.
  explicit RecordReader(const std::string& path);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // In the order they were judged; within `day` only, when given, and of
  // one class only, when given. Throws RecordError when reading fails.
  void expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                  const std::function<void(const RecordedExpansion&)>& each) const;
  void sessions(const std::function<void(const RecordedSession&)>& each) const;

  // For the readers of other tables' figures (record/record_history.h): the
  // read-only connection, and the version its tables are of.
  sqlite3* connection() const { return db_; }
  int version() const { return version_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  int version_ = 0;  // of the file's tables: an earlier one is read as it is
};

}  // namespace web
