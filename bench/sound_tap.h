// Listens to what SDL's disk driver writes: a FIFO that the program under
// test gets as its audio file, read in a thread that notes when sound (any
// sample other than silence) arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

using Time = std::chrono::steady_clock::time_point;

class SoundTap {
 public:
  SoundTap();
  ~SoundTap();
  SoundTap(const SoundTap&) = delete;
  SoundTap& operator=(const SoundTap&) = delete;

  // The environment that sends a program's sound here.
  std::vector<std::pair<std::string, std::string>> env() const;
  // When the first sound at or after `since` arrived; waits up to `timeout`.
  std::optional<Time> first_sound_after(Time since, std::chrono::milliseconds timeout);
  // Waits until no sound has come for `quiet` (and some came since `since`);
  // returns when the last of it arrived.
  std::optional<Time> wait_sound_end(Time since, std::chrono::milliseconds quiet,
                                     std::chrono::milliseconds timeout);

 private:
  void read_loop();

  std::string dir_, path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mu_;
  std::vector<Time> sounding_;  // arrival of every read that held sound
};

}  // namespace bench
