// A small file system of a test's own, to fill up and free again: a tmpfs
// mounted in a private mount namespace (root only), which a process held by
// the fixture keeps; programs run inside it see the tmpfs at `path()`, and
// the test reaches it through that process's root.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace fstest {

class SmallFileSystem {
 public:
  // `kilobytes` of tmpfs on the empty folder `path`; ok() false (and why())
  // where the machine allows no mount namespace.
  SmallFileSystem(const std::string& path, int kilobytes);
  ~SmallFileSystem();
  bool ok() const { return holder_ != nullptr; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

  // `argv` as run inside the namespace (nsenter then argv).
  std::vector<std::string> inside(const std::vector<std::string>& argv) const;
  // Writes a filler file until the file system is full; removes it again.
  bool fill();
  bool free();
  // Copies `name` in it to `to`, outside.
  bool copy_out(const std::string& name, const std::string& to) const;

 private:
  std::string seen(const std::string& name) const;  // the path from outside

  std::string path_, why_;
  std::unique_ptr<ptytest::PtyTerminal> holder_;
};

}  // namespace fstest
