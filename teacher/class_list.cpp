/*
 * Keeps each class's pupils in memory behind one mutex, with the codes they join by. A change goes
 * to the record first, when there is one, and into memory only once the record has taken it, so a
 * failed write leaves that pupil or setting as it was. find() and unused_code() take no lock and
 * count on their caller's; the mutex is not recursive, so a method holding it must not call one
 * that locks.
 */
#include "teacher/class_list.h"

#include <algorithm>

#include "record/record_store.h"
#include "session/plain_text.h"
#include "teacher/join_code.h"

namespace web {

ClassLists::ClassLists(RecordStore* record) : record_(record) {
  if (!record_) return;
  for (ListedPupil& p : record_->listed_pupils()) classes_[p.class_code].push_back(std::move(p));
  for (std::string& c : record_->list_only_classes()) list_only_.insert(std::move(c));
}

std::vector<ListedPupil> ClassLists::pupils(const std::string& class_code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  return c == classes_.end() ? std::vector<ListedPupil>{} : c->second;
}

bool ClassLists::list_only(const std::string& class_code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_only_.count(class_code) > 0;
}

std::optional<ListedPupil> ClassLists::joining(const std::string& class_code, std::string_view typed) const {
  const std::string code = typed_join_code(typed);
  if (code.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return std::nullopt;
  // No early end: how long the search takes says nothing of which code is near.
  const ListedPupil* found = nullptr;
  for (const ListedPupil& p : c->second)
    if (join_codes_match(p.code, code)) found = &p;
  // Copied out while the lock is held, as found points into the list.
  if (!found) return std::nullopt;
  return *found;
}

ListedPupil* ClassLists::find(const std::string& class_code, std::int64_t id) {
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return nullptr;
  for (ListedPupil& p : c->second)
    if (p.id == id) return &p;
  return nullptr;
}

// Draws until the code differs from those of this class. Two classes may hold the same code, since
// joining() looks in one class only.
std::string ClassLists::unused_code(const std::string& class_code) const {
  auto c = classes_.find(class_code);
  while (true) {
    std::string code = new_join_code();
    if (c == classes_.end() || std::none_of(c->second.begin(), c->second.end(),
                                            [&](const ListedPupil& p) { return p.code == code; }))
      return code;
  }
}

ClassLists::Done ClassLists::put(const std::string& class_code, const std::vector<Row>& rows) {
  // Every row is checked before any is taken: a list is put whole or not at all.
  std::vector<Row> taken;
  for (const Row& r : rows) {
    std::optional<std::string> name = plain_text(r.name, kMaxNameChars);
    if (r.number < 1 || r.number > kMaxNumber || !name || name->empty()) return Done::kRefused;
    taken.push_back(Row{r.number, std::move(*name)});
  }
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListedPupil>& list = classes_[class_code];
  std::size_t size = list.size();
  std::set<int> numbers;
  for (const ListedPupil& p : list) numbers.insert(p.number);
  // Counts the size the list would have. insert() yields 1 only for a number not seen yet: with
  // pupils 1 and 2 and rows 2, 3 and 3, size stays 2, goes to 3 and stays there.
  for (const Row& r : taken) size += numbers.insert(r.number).second;
  if (size > kMaxPupils) return Done::kRefused;
  for (const Row& r : taken) {
    // Searched afresh for each row: push_back() may move the list's elements, and a number given
    // twice must find the pupil its first row added, so that the later name wins.
    auto same =
        std::find_if(list.begin(), list.end(), [&](const ListedPupil& p) { return p.number == r.number; });
    if (same != list.end()) {
      if (same->name == r.name) continue;
      ListedPupil changed = *same;
      changed.name = r.name;
      if (record_ && !record_->change_listed(changed)) return Done::kNotKept;
      *same = std::move(changed);
      continue;
    }
    ListedPupil p{0, class_code, r.number, r.name, unused_code(class_code)};
    if (record_) {
      std::optional<std::int64_t> id = record_->add_listed(p);
      if (!id) return Done::kNotKept;
      p.id = *id;
    } else {
      // One counter for all classes, so no two pupils share an id and a removed one's does not
      // come back.
      p.id = ++last_id_;
    }
    list.push_back(std::move(p));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const ListedPupil& a, const ListedPupil& b) { return a.number < b.number; });
  return Done::kDone;
}

ClassLists::Done ClassLists::remove(const std::string& class_code, std::int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The record is asked by id alone, so this check keeps one class from removing another's pupil.
  if (!find(class_code, id)) return Done::kRefused;
  if (record_ && !record_->remove_listed(id)) return Done::kNotKept;
  std::vector<ListedPupil>& list = classes_[class_code];
  list.erase(std::remove_if(list.begin(), list.end(), [&](const ListedPupil& p) { return p.id == id; }),
             list.end());
  return Done::kDone;
}

ClassLists::Done ClassLists::renew(const std::string& class_code, std::int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ListedPupil* p = find(class_code, id);
  if (!p) return Done::kRefused;
  ListedPupil changed = *p;
  // The pupil's present code is still on the list, so the new one is sure to differ from it.
  changed.code = unused_code(class_code);
  if (record_ && !record_->change_listed(changed)) return Done::kNotKept;
  *p = std::move(changed);
  return Done::kDone;
}

ClassLists::Done ClassLists::set_list_only(const std::string& class_code, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (record_ && !record_->set_list_only(class_code, on)) return Done::kNotKept;
  if (on)
    list_only_.insert(class_code);
  else
    list_only_.erase(class_code);
  return Done::kDone;
}

}  // namespace web
