// The class lists' part of the record: the tables `pupils` and `classes`
// (record_schema.cpp). Rare writes, each the teacher's: run at once under
// the store's mutex, beside the answers, never waiting behind them; while
// answers wait for the database (the store's thread may be connecting to
// it again), a change is refused.
#include <cstdio>

#include "record/record_store.h"
#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

bool RecordStore::list_write(const std::string& result) {
  if (result.empty()) return true;
  const std::string& why = result;
  rt::write_line(stderr, rt::Priority::kError,
                 rt::say(Say::kRecordCannotWrite, {rt::say(Say::kRecordClassList), name(), why}));
  return false;
}

std::vector<ListedPupil> RecordStore::listed_pupils() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListedPupil> out;
  db_->listed_pupils(out);
  return out;
}

std::vector<std::string> RecordStore::list_only_classes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  db_->list_only_classes(out);
  return out;
}

std::optional<std::int64_t> RecordStore::add_listed(const ListedPupil& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::int64_t id = 0;
  if (!list_write(waiting_.empty() ? db_->add_listed(p, id) : rt::say(Say::kRecordWritesWaitFirst)))
    return std::nullopt;
  return id;
}

bool RecordStore::change_listed(const ListedPupil& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_write(waiting_.empty() ? db_->change_listed(p) : rt::say(Say::kRecordWritesWaitFirst));
}

bool RecordStore::remove_listed(std::int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_write(waiting_.empty() ? db_->remove_listed(id) : rt::say(Say::kRecordWritesWaitFirst));
}

bool RecordStore::set_list_only(const std::string& class_code, bool list_only) {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_write(waiting_.empty() ? db_->set_list_only(class_code, list_only)
                                     : rt::say(Say::kRecordWritesWaitFirst));
}

}  // namespace web
