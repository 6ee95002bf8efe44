// Runs other programs from a test (the installer, the validators, dpkg) and
// keeps scratch folders for what they write.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cmdtest {

struct Result {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out, err;
};

// Runs argv[0] (looked up in PATH) with `env` added, standard input empty,
// and waits for it; what it wrote to its standard output and error comes back.
Result run(const std::vector<std::string>& argv,
           const std::vector<std::pair<std::string, std::string>>& env = {});

// The command line and what it printed, for failure messages.
std::string describe(const std::vector<std::string>& argv, const Result& r);

// A fresh folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool file_exists(const std::string& path);
bool is_executable(const std::string& path);
std::string read_file(const std::string& path);
// Paths of the files (not folders) under `dir`, relative to it, sorted.
std::vector<std::string> files_under(const std::string& dir);

}  // namespace cmdtest
