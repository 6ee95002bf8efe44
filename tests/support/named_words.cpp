/*
 * Walks a text byte by byte and collects the tokens of one kind into a multiset, so that two texts
 * compare equal only when they name each token equally often. The character tests are plain ASCII
 * ranges: the bytes of a Japanese character count as no part of a word, and a token may stand
 * right beside one.
 */
#include "tests/support/named_words.h"

namespace textcheck {

namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool word(char c) { return lower(c) || upper(c) || digit(c) || c == '_'; }

}  // namespace

std::multiset<std::string> options_in(std::string_view text) {
  std::multiset<std::string> out;
  for (std::size_t at = text.find("--"); at != std::string_view::npos; at = text.find("--", at + 2)) {
    // Dashes inside a word ("a--b") or after another dash begin no option.
    if (at > 0 && (word(text[at - 1]) || text[at - 1] == '-')) continue;
    std::size_t end = at + 2;
    while (end < text.size() && (lower(text[end]) || text[end] == '-')) ++end;
    if (end > at + 2 && lower(text[at + 2])) out.emplace(text.substr(at, end - at));
    // The loop adds 2 again, so the search goes on at `end`: "--serve" at 0 has end 7, at becomes
    // 5, and the next find starts from 7.
    at = end - 2;
  }
  return out;
}

std::multiset<std::string> capital_words_in(std::string_view text, std::size_t min) {
  std::multiset<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    if (!word(text[i])) {
      ++i;
      continue;
    }
    // The whole word is taken before it is judged, so "TERMinal" does not yield "TERM".
    std::size_t end = i;
    while (end < text.size() && word(text[end])) ++end;
    std::string_view w = text.substr(i, end - i);
    bool capitals = upper(w[0]);
    for (char c : w) capitals = capitals && (upper(c) || digit(c) || c == '_');
    if (capitals && w.size() >= min) out.emplace(w);
    i = end;
  }
  return out;
}

std::multiset<std::string> paths_in(std::string_view text) {
  std::multiset<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A slash after a word character or a dot is inside something else, as in "and/or" or "./run".
    if (text[i] != '/' || (i > 0 && (word(text[i - 1]) || text[i - 1] == '.'))) continue;
    std::size_t end = i;
    int slashes = 0;
    while (end < text.size() && (lower(text[end]) || digit(text[end]) || text[end] == '/' ||
                                 text[end] == '.' || text[end] == '-' || text[end] == '_')) {
      slashes += text[end] == '/';
      ++end;
    }
    while (end > i && !lower(text[end - 1])) --end;
    if (slashes >= 2 && end > i) out.emplace(text.substr(i, end - i));
    // Where trimming left nothing, `end` equals i, and the loop's own ++i still moves on.
    i = end;
  }
  return out;
}

std::multiset<std::string> placeholders_in(std::string_view text) {
  std::multiset<std::string> out;
  // Adding to i rather than subtracting from size() keeps texts shorter than three bytes from
  // wrapping round.
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '{' && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}')
      out.emplace(text.substr(i, 3));
  return out;
}

}  // namespace textcheck
