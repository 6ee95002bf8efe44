// Right answers to a drill's first kind of problem, as the keys a pupil
// types, and those keys as the events and page messages they make; for the
// tests that play the drills in a browser or over the protocol.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/input.h"
#include "session/protocol.h"

namespace e2e {

// The keys (as a terminal sends them, ending with 展開) that answer the
// problem on `problem_row` of the drill the menu opens with Alt+`drill`
// ('a' to 'd') at level 1, the focus on 出題; nothing when the problem is not
// one this answers (the mixed drill: only two distinct factors), so that
// the caller sets the next one.
std::optional<std::string> right_answer_keys(char drill, const std::string& problem_row);

// Wrong answers to an (x＋a)(x＋b) problem ('a', level 1) as pupils make
// them: both constants' signs reversed, one sign wrong (the second), or the
// second constant left empty; nothing when the problem is not one this
// answers.
enum class Slip { kSignsReversed, kOneSign, kBlank };
std::optional<std::string> mistaken_answer_keys(Slip slip, const std::string& problem_row);

// Terminal bytes decoded into run-time events.
std::vector<rt::InputEvent> events_of(const std::string& keys);
// The page's messages for them.
std::vector<web::ClientMessage> messages_of(const std::vector<rt::InputEvent>& events);

}  // namespace e2e
