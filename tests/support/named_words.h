// What a text names that a translation of it must name too: options
// (--serve), words in capitals (TERM, SDL_AUDIODRIVER), paths and values
// to fill in ({1}), found without regular expressions.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace textcheck {

std::multiset<std::string> options_in(std::string_view text);  // "--max-events"
// Words of `min` or more capitals, digits after the first and '_' ("TERM").
std::multiset<std::string> capital_words_in(std::string_view text, std::size_t min);
std::multiset<std::string> paths_in(std::string_view text);         // "/etc/default/solnika"
std::multiset<std::string> placeholders_in(std::string_view text);  // "{1}"

}  // namespace textcheck
