// The HTTP answer to a practice page bringing its answers home: the pupil
// is the class list's pupil whose join code the upload carries, in the
// class of the page's address; the answers go into the record under that
// pupil, each once. The page forgets the answers the response names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/listed_pupil.h"
#include "record/practice_answer.h"
#include "server/http_pages.h"

namespace web {

class ClassLists;

using PracticeRequest = http::request<http::string_body>;
// Keeps the answers of a pupil; how many were new, nothing when the record
// did not take them.
using PracticeKeeper =
    std::function<std::optional<int>(const ListedPupil&, const std::vector<PracticeAnswer>&)>;

// 405 for a method but POST, 400 for an upload that is not one (or an
// answer out of bounds), 403 for a code of nobody in the class, 404 when
// the server keeps no record, 503 when the record did not take them, else
// 200 and {"kept": [ids], "added": n}.
Response practice_response(const PracticeRequest& req, const std::string& class_code, const ClassLists& lists,
                           const PracticeKeeper& keep, std::int64_t now_ms);

}  // namespace web
