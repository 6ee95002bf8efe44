/*
 * Runs a program to its end and hands back its exit status and output, with the file and scratch
 * folder helpers that this and other test code build on. A run makes its own scratch folder, sends
 * the child's two output streams to files in it, waits, and reads them back before the folder is
 * removed. The file helpers report trouble as false or an empty result.
 */
#include "tests/support/commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

extern char** environ;

namespace cmdtest {

namespace fs = std::filesystem;

// argv must hold at least the program's name. Files rather than pipes take the output, so a child
// that prints a lot cannot block on a full pipe while the test waits.
Result run(const std::vector<std::string>& argv,
           const std::vector<std::pair<std::string, std::string>>& env) {
  Result r;
  ScratchDir dir;
  const std::string out = dir.path() + "/out", err = dir.path() + "/err";

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    auto eq = s.find('=');
    if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // Written after the inherited variables, so a name given in env replaces the inherited value
  // instead of appearing twice.
  for (const auto& [name, value] : env) vars[name] = value;
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : vars) env_strings.push_back(name + "=" + value);
  // These arrays only point into env_strings and argv_copy, which must stay alive and unchanged
  // until the spawn.
  std::vector<char*> envp, args;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (std::string& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    r.err = "cannot start " + argv[0];
    return r;
  }
  int status = 0;
  // A signal can interrupt the wait, which is then resumed.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

std::string describe(const std::vector<std::string>& argv, const Result& r) {
  std::string s = "$";
  for (const std::string& a : argv) s += " " + a;
  s += "\nstatus " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
  return s;
}

// mkdtemp writes the chosen name over the X's in pattern. On failure path_ stays empty and the
// destructor removes nothing.
ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "solnika-test-XXXXXX").string();
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code form keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Folders usually carry the execute bit too, so the regular file test comes first.
bool is_executable(const std::string& path) { return file_exists(path) && ::access(path.c_str(), X_OK) == 0; }

// A file that cannot be opened reads as "".
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A missing folder gives an empty list. Linked folders are not walked into, and sorting makes up
// for the unspecified iteration order.
std::vector<std::string> files_under(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() || it->is_symlink()) files.push_back(fs::relative(it->path(), dir).string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace cmdtest
