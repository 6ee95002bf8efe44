// A pupil of a class's list as the record keeps it: 出席番号, name and the
// pupil's join code (teacher/join_code.h), under an id that every session
// and 展開 of the pupil names.
#pragma once

#include <cstdint>
#include <string>

namespace web {

struct ListedPupil {
  std::int64_t id = 0;
  std::string class_code;  // "" for the default class
  int number = 0;          // 出席番号
  std::string name;
  std::string code;  // as kept: a secret, shown only on the teacher's page and the card
  bool operator==(const ListedPupil&) const = default;
};

}  // namespace web
