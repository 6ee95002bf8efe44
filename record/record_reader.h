// A record opened for reading, apart from the server that writes it: an
// SQLite file read-only (WAL lets it read while the server writes, without
// its lock), or a PostgreSQL database on a connection of its own. What the
// CSV and solnika --report read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // Throws RecordError when `target` (a file, or a PostgreSQL connection
  // string as --records takes it) cannot be opened or holds no record of
  // this program's version or an earlier one.
  explicit RecordReader(const std::string& target);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // In the order they were judged; within `day` only, when given, and of
  // one class only, when given. Throws RecordError when reading fails.
  void expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                  const std::function<void(const RecordedExpansion&)>& each) const;
  void sessions(const std::function<void(const RecordedSession&)>& each) const;

  // One row of query(): its columns as text, or as integers.
  class Row {
   public:
    virtual ~Row() = default;
    virtual std::string text(int column) const = 0;  // "" for NULL
    virtual std::int64_t integer(int column) const = 0;
  };
  // For the readers of other figures (record/record_history.h): runs the
  // query `sql`, constant text of standard SQL with ?1, ?2... for its
  // parameters (each database is given them its own way), each parameter
  // text; every row to `each`, as it comes. Throws RecordError when
  // reading fails.
  void query(const std::string& sql, const std::vector<std::string>& params,
             const std::function<void(const Row&)>& each) const;
  // The version of the record's tables (an earlier one is read as it is),
  // and the record as messages name it.
  int version() const;
  const std::string& path() const;

  // What a reader reads from: a database of one kind.
  class Source {
   public:
    virtual ~Source() = default;
    virtual void expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                            const std::function<void(const RecordedExpansion&)>& each) const = 0;
    virtual void sessions(const std::function<void(const RecordedSession&)>& each) const = 0;
    virtual void query(const std::string& sql, const std::vector<std::string>& params,
                       const std::function<void(const Row&)>& each) const = 0;
    virtual int version() const = 0;
    virtual const std::string& name() const = 0;
  };

 private:
  std::unique_ptr<Source> source_;
};

// The readers' queries of a record of `version`, the same text for every
// database: ?1, ?2 the time range, ?3 the class, each of them text or NULL.
std::string expansions_query(int version);
std::string sessions_query(int version);

// The reader of a PostgreSQL record (record/postgres_reader.cpp).
std::unique_ptr<RecordReader::Source> postgres_source(const std::string& target);

}  // namespace web
