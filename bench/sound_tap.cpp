/*
 * Records when sound reaches a FIFO that stands in for a program's audio file. One reader thread
 * stamps each read that held sound and appends the time to a list; the waiting methods look at
 * that list under the same mutex, sleeping between looks with the lock released. The program has
 * to be started with the settings from env() for its sound to arrive here.
 */
#include "bench/sound_tap.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace bench {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

SoundTap::SoundTap() {
  char dir[] = "/tmp/solnika-bench-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
  dir_ = dir;
  path_ = dir_ + "/audio";
  if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  // Open for writing as well, so that the FIFO never reads as ended while
  // the program has its device closed, and its open never blocks.
  fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("open fifo");
  // Started in the body, not in the initialiser list: mu_ and sounding_ are declared after reader_
  // and must exist before the thread uses them.
  reader_ = std::thread([this] { read_loop(); });
}

SoundTap::~SoundTap() {
  // The thread must be joined before its descriptor is closed, and the FIFO removed before rmdir,
  // which takes only an empty directory.
  stop_ = true;
  reader_.join();
  close(fd_);
  unlink(path_.c_str());
  rmdir(dir_.c_str());
}

std::vector<std::pair<std::string, std::string>> SoundTap::env() const {
  return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path_}, {"LD_PRELOAD", UNBUFFERED_AUDIO}};
}

void SoundTap::read_loop() {
  char buf[65536];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The 20 ms limit bounds how long the thread can overlook stop_ while no data comes.
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) continue;
    Time at = Clock::now();
    if (std::any_of(buf, buf + n, [](char c) { return c != 0; })) {
      std::lock_guard lk(mu_);
      sounding_.push_back(at);
    }
  }
}

std::optional<Time> SoundTap::first_sound_after(Time since, milliseconds timeout) {
  Time deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    {
      std::lock_guard lk(mu_);
      // A single thread appends steady-clock times, so the list is in ascending order, as the
      // binary search requires.
      auto it = std::lower_bound(sounding_.begin(), sounding_.end(), since);
      if (it != sounding_.end()) return *it;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return std::nullopt;
}

std::optional<Time> SoundTap::wait_sound_end(Time since, milliseconds quiet, milliseconds timeout) {
  Time deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    {
      std::lock_guard lk(mu_);
      // With `quiet` at 200 ms, a last sound 150 ms old keeps the wait going. The result is that
      // sound's arrival, not the moment the silence was noticed.
      if (!sounding_.empty() && sounding_.back() >= since && Clock::now() - sounding_.back() >= quiet)
        return sounding_.back();
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace bench
