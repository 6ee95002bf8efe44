/*
 * Turns the text of a settings file into the options of the service by way of a command line, so
 * they pass through the same parser as typed arguments. Assignments found in the text are laid
 * over built-in defaults in a map, the map's values become words, and the words go to
 * parse_options.
 */
#include "app/service_settings.h"

#include <sstream>
#include <vector>

namespace app {

namespace {

std::string trimmed(const std::string& s) {
  // The carriage return counts only at the end, for files with CRLF line ends.
  std::size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t\r");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

}  // namespace

std::map<std::string, std::string> read_environment(const std::string& text) {
  std::map<std::string, std::string> env;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // The first "=" splits, so A=b=c gives A the value "b=c".
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = trimmed(line.substr(eq + 1));
    // The size check keeps a lone quote from matching itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    env[trimmed(line.substr(0, eq))] = value;
  }
  return env;
}

Options service_options(const std::string& settings) {
  // The unit's own Environment= lines, then the file's.
  std::map<std::string, std::string> env = {{"SOLNIKA_LISTEN", SOLNIKA_SERVICE_LISTEN},
                                            {"SOLNIKA_TEACHER_KEY_FILE", SOLNIKA_SERVICE_KEY_FILE}};
  // An empty value replaces the default too.
  for (const auto& [name, value] : read_environment(settings)) env[name] = value;
  // ExecStart=: ${NAME} one word, $SOLNIKA_OPTIONS split on blanks.
  std::vector<std::string> words = {"solnika", "--serve", env["SOLNIKA_LISTEN"], "--teacher-key-file",
                                    env["SOLNIKA_TEACHER_KEY_FILE"]};
  std::istringstream options(env["SOLNIKA_OPTIONS"]);
  for (std::string word; options >> word;) words.push_back(word);
  std::vector<const char*> argv;
  // These pointers point into `words`, which must not change until parse_options returns.
  for (const std::string& w : words) argv.push_back(w.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

}  // namespace app
