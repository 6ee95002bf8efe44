// Each class's list of pupils, as the teacher keeps it on the teacher's
// page: 出席番号, name and a personal join code per pupil, and whether
// pupils not on the list may still join by a name. Kept in the record of
// --records (read from it at the start, each change written through), else
// for as long as the server runs. Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "record/listed_pupil.h"

namespace web {

class RecordStore;

class ClassLists {
 public:
  // A class has at most this many pupils, numbered 1 to kMaxNumber.
  static constexpr std::size_t kMaxPupils = 200;
  static constexpr int kMaxNumber = 9999;

  // Kept in `record` when there is one.
  explicit ClassLists(RecordStore* record = nullptr);

  struct Row {
    int number = 0;
    std::string name;
  };
  enum class Done {
    kDone,
    kRefused,  // not a change the list takes (a number out of range, an empty name, no such pupil)
    kNotKept,  // the record did not take it: that row and those after it are not on the list
  };

  // The class's pupils by 出席番号.
  std::vector<ListedPupil> pupils(const std::string& class_code) const;
  // Whether pupils not on the class's list are kept out.
  bool list_only(const std::string& class_code) const;
  // The pupil of the class whose code a page brought; every code of the
  // class is compared, each in constant time.
  std::optional<ListedPupil> joining(const std::string& class_code, std::string_view typed) const;

  // Each row onto the list: a number already on it takes the row's name
  // (its code stays), a new number is a new pupil with a new code. Names
  // are taken by the rules of a pupil's name (session/plain_text.h).
  Done put(const std::string& class_code, const std::vector<Row>& rows);
  Done remove(const std::string& class_code, std::int64_t id);
  // A new code for a lost card: the old one joins nobody from now on.
  Done renew(const std::string& class_code, std::int64_t id);
  Done set_list_only(const std::string& class_code, bool on);

 private:
  ListedPupil* find(const std::string& class_code, std::int64_t id);  // under mutex_
  std::string unused_code(const std::string& class_code) const;       // under mutex_

  RecordStore* record_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<ListedPupil>> classes_;
  std::set<std::string> list_only_;
  std::int64_t last_id_ = 0;  // without a record: the ids handed out
};

}  // namespace web
