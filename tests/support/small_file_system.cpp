/*
 * Runs a shell under unshare that mounts a tmpfs and then becomes a long sleep, whose process
 * keeps the mount namespace alive. Its pid is the way in for the rest: seen() goes through
 * /proc/PID/root for the test's own reads and writes, and inside() builds an nsenter command for
 * programs. Both dereference holder_, so ok() has to be true before they, fill(), free() or
 * copy_out() are called.
 */
#include "tests/support/small_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/commands.h"

namespace fstest {

namespace {

constexpr const char* kFiller = "filler";

// The terminal harness runs a program by its path.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // An end after the last colon is the string's end: for "/a:/b" the entries start at 0 and 3, and
  // at = 6 stops the loop.
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string full = dirs.substr(at, end - at) + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
    at = end + 1;
  }
  return name;
}

}  // namespace

SmallFileSystem::SmallFileSystem(const std::string& path, int kilobytes) : path_(path) {
  // Kept local until the mount is confirmed, so that a failure leaves holder_ null and ok() false.
  // The path travels as $0, which spares it the shell's parsing.
  auto holder = std::make_unique<ptytest::PtyTerminal>();
  // The namespace lives as long as the sleep the shell becomes.
  holder->start({on_path("unshare"), "-m", "--propagation", "private", on_path("sh"), "-c",
                 "mount -t tmpfs -o size=" + std::to_string(kilobytes) +
                     "k solnika-test \"$0\" && echo mounted" + " && exec sleep 100000",
                 path});
  if (!holder->wait_for_text("mounted", std::chrono::milliseconds(5000))) {
    why_ = "no tmpfs in a private mount namespace here: " + holder->screen_text();
    holder->send_signal(SIGKILL);
    holder->wait_exit(std::chrono::milliseconds(5000));
    return;
  }
  holder_ = std::move(holder);
}

SmallFileSystem::~SmallFileSystem() {
  if (!holder_) return;
  holder_->send_signal(SIGKILL);
  holder_->wait_exit(std::chrono::milliseconds(5000));
}

std::string SmallFileSystem::seen(const std::string& name) const {
  return "/proc/" + std::to_string(holder_->pid()) + "/root" + path_ + "/" + name;
}

std::vector<std::string> SmallFileSystem::inside(const std::vector<std::string>& argv) const {
  std::vector<std::string> all = {on_path("nsenter"), "-t", std::to_string(holder_->pid()), "-m", "--"};
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

bool SmallFileSystem::fill() {
  int fd = ::open(seen(kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'x');
  bool full = false;
  while (true) {
    ssize_t n = ::write(fd, block.data(), block.size());
    // A short write counts as progress too; the next one then reports why no more fits.
    if (n > 0) continue;
    // Only running out of space counts as full; another error gives false.
    full = n < 0 && errno == ENOSPC;
    break;
  }
  ::close(fd);
  return full;
}

bool SmallFileSystem::free() { return ::unlink(seen(kFiller).c_str()) == 0; }

bool SmallFileSystem::copy_out(const std::string& name, const std::string& to) const {
  return cmdtest::run({"cp", seen(name), to}).status == 0;
}

}  // namespace fstest
