// Answers a pupil gave on the practice page, away from the server, brought
// home later: written at once under the store's mutex, all of one upload
// in one transaction, each under the id the page gave it, so that an
// upload sent again adds nothing it already added. While answers of the
// lessons wait for the database, an upload is refused: the page sends it
// again later.
#include "record/record_store.h"
#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

std::optional<int> RecordStore::keep_practice(const ListedPupil& who,
                                              const std::vector<PracticeAnswer>& answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  int added = 0;
  std::string why = waiting_.empty() ? db_->begin() : rt::say(Say::kRecordWritesWaitFirst);
  const bool begun = why.empty();
  for (const PracticeAnswer& a : answers) {
    if (!why.empty()) break;
    bool one = false;
    why = db_->add_practice(who, a, one);
    added += one;
  }
  if (why.empty()) why = db_->commit();
  if (why.empty()) return added;
  if (begun) db_->rollback();
  rt::write_line(stderr, rt::Priority::kError,
                 rt::say(Say::kRecordCannotWrite, {rt::say(Say::kRecordPractice), name(), why}));
  return std::nullopt;
}

}  // namespace web
