#include "backends/sdl_audio.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/music.h"

namespace rt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRate = SdlSound::kRate;

// Sets environment variables for the life of the guard.
class Env {
 public:
  void set(const char* name, const std::string& value) {
    const char* old = getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
  ~Env() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempFile {
 public:
  TempFile() {
    std::string pattern = testing::TempDir() + "solnika-audio-XXXXXX";
    int fd = mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    path_ = pattern;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// SDL's disk driver writes the stream as it plays it; a short delay per
// buffer makes it run faster than real time.
void use_disk_driver(Env& env, const std::string& file) {
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file);
  env.set("SDL_DISKAUDIODELAY", "2");
}

std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // S16 in the machine's order, as it was asked for.
    std::memcpy(&samples[i], &bytes[2 * i], 2);
  }
  return samples;
}

// A stretch of sound in the recording.
struct Burst {
  double start = 0;    // seconds
  double seconds = 0;  // first to last loud sample
  double hz = 0;       // from the zero crossings
};

// Loud stretches, with gaps shorter than 2 ms (a wave passing zero) ignored.
std::vector<Burst> bursts(const std::vector<std::int16_t>& s) {
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  const int threshold = std::max(1, peak / 30);
  const std::size_t max_gap = static_cast<std::size_t>(0.002 * kRate);
  std::vector<Burst> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(static_cast<int>(s[i])) < threshold) ++i;
    if (i == s.size()) break;
    std::size_t first = i, last = i;
    for (std::size_t quiet = 0; i < s.size() && quiet <= max_gap; ++i) {
      if (std::abs(static_cast<int>(s[i])) >= threshold) {
        last = i;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    // Frequency from the first to the last zero crossing: half a period
    // between each two.
    std::vector<std::size_t> crossings;
    int sign = 0;
    for (std::size_t k = first; k <= last; ++k) {
      int now = (s[k] > 0) - (s[k] < 0);
      if (now != 0 && sign != 0 && now != sign) crossings.push_back(k);
      if (now != 0) sign = now;
    }
    Burst b;
    b.start = first / kRate;
    b.seconds = (last - first + 1) / kRate;
    if (crossings.size() >= 2)
      b.hz = (crossings.size() - 1) / 2.0 / ((crossings.back() - crossings.front()) / kRate);
    out.push_back(b);
    i = last + 1;
  }
  return out;
}

// No jump at either end: the first and last millisecond of sound stay well
// below the loudest sample.
bool soft_edges(const std::vector<std::int16_t>& s) {
  auto loud = [](std::int16_t v) { return std::abs(static_cast<int>(v)); };
  auto first = std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
  auto last = std::find_if(s.rbegin(), s.rend(), [](std::int16_t v) { return v != 0; });
  if (first == s.end()) return false;
  int peak = loud(*std::max_element(s.begin(), s.end(), [&](auto a, auto b) { return loud(a) < loud(b); }));
  const auto ms = static_cast<std::ptrdiff_t>(0.001 * kRate);
  int head = 0, end = 0;
  for (auto it = first; it != s.end() && it - first < ms; ++it) head = std::max(head, loud(*it));
  for (auto it = last; it != s.rend() && it - last < ms; ++it) end = std::max(end, loud(*it));
  return head < peak / 2 && end < peak / 2;
}

void* sigint_handler() {
  struct sigaction sa {};
  sigaction(SIGINT, nullptr, &sa);
  return reinterpret_cast<void*>(sa.sa_handler);
}

TEST(SdlSound, DiskDriverRecordsTones) {
  struct Case {
    double hz;
    double ticks;
  };
  const Case cases[] = {{220, 5}, {440, 3}, {1000, 9.1}, {150, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.ticks << " ticks");
    TempFile file;
    Env env;
    use_disk_driver(env, file.path());
    int bells = 0;
    void* before = sigint_handler();
    testing::internal::CaptureStderr();
    {
      SdlSound sound([&] { ++bells; });
      sound.tone(c.hz, c.ticks);
      EXPECT_TRUE(sound.device_open());
      sound.drain();
      EXPECT_EQ(sound.queued_seconds(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bells, 0);
    EXPECT_EQ(sigint_handler(), before) << "SDL took over SIGINT";

    std::vector<std::int16_t> samples = read_samples(file.path());
    std::vector<Burst> got = bursts(samples);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].seconds, c.ticks / 18.2, 0.015);
    EXPECT_NEAR(got[0].hz, c.hz, c.hz * 0.02);
    EXPECT_TRUE(soft_edges(samples)) << "the tone starts or ends with a click";
  }
}

// prepare() loads SDL beforehand and leaves nothing of it running; the
// first tone then plays as it would have.
TEST(SdlSound, PreparedBeforehandNothingRunsAndTheFirstTonePlays) {
  TempFile file;
  Env env;
  use_disk_driver(env, file.path());
  int bells = 0;
  testing::internal::CaptureStderr();
  {
    SdlSound sound([&] { ++bells; });
    sound.prepare();
    sound.prepare();  // once is enough; again does nothing
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(sound.device_open());
    EXPECT_EQ(read_samples(file.path()).size(), 0u) << "no device before a sound";
    sound.tone(440, 3);
    EXPECT_TRUE(sound.device_open());
    sound.drain();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(bells, 0);
  std::vector<Burst> got = bursts(read_samples(file.path()));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].hz, 440, 440 * 0.02);
}

TEST(SdlSound, DiskDriverRecordsMusic) {
  const char* const strings[] = {"L8 CEG", "T240 MS L4 GEC", "ML L8 C P8 E", "MN O1 L16 A P16 A"};
  for (const char* music : strings) {
    SCOPED_TRACE(music);
    Music m;
    bool background = false;
    std::vector<Note> notes = m.parse(music, background);
    // Where the sounding parts should be, from the start of the first.
    std::vector<Burst> want;
    double t = 0;
    for (const Note& n : notes) {
      if (n.hz > 0) want.push_back({t, n.sounding, n.hz});
      t += n.seconds;
    }
    ASSERT_GE(want.size(), 2u);

    TempFile file;
    Env env;
    use_disk_driver(env, file.path());
    int bells = 0;
    {
      SdlSound sound([&] { ++bells; });
      sound.play(music, notes, background);
      sound.drain();
    }
    EXPECT_EQ(bells, 0);
    std::vector<Burst> got = bursts(read_samples(file.path()));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].start - got[0].start, want[i].start - want[0].start, 0.005) << "note " << i;
      EXPECT_NEAR(got[i].seconds, want[i].seconds, 0.008) << "note " << i;
      EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 0.02) << "note " << i;
    }
  }
}

// Frequency from the zero crossings of s[from, to), in samples.
double hz_between(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  std::size_t first = 0, last = 0, count = 0;
  int sign = 0;
  for (std::size_t k = from; k < to && k < s.size(); ++k) {
    int now = (s[k] > 0) - (s[k] < 0);
    if (now != 0 && sign != 0 && now != sign) {
      if (count++ == 0) first = k;
      last = k;
    }
    if (now != 0) sign = now;
  }
  return count < 2 ? 0 : (count - 1) / 2.0 / ((last - first) / kRate);
}

TEST(SdlSound, StopEndsTheNoteUnderWaySoftlyAndTheNextSoundsAtOnce) {
  TempFile file;
  Env env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file.path());  // real-time pace
  const double tone = 5 / 18.2;
  {
    SdlSound sound([] {});
    for (int i = 0; i < 20; ++i) sound.tone(220, 5);  // over five seconds of them queued
    std::this_thread::sleep_for(100ms);
    sound.stop();
    EXPECT_LE(sound.queued_seconds(), 0.006) << "more than the fade left";
    sound.tone(440, 5);
    sound.drain();
  }
  std::vector<std::int16_t> samples = read_samples(file.path());
  std::vector<Burst> got = bursts(samples);
  ASSERT_FALSE(got.empty());
  const double first = got.front().start, last = got.back().start + got.back().seconds;
  // About 100 ms of the first tone (SDL had taken a buffer or two of it
  // already), then all of the second.
  EXPECT_GT(last - first, tone + 0.05);
  EXPECT_LT(last - first, tone + 0.2);
  EXPECT_NEAR(hz_between(samples, first * kRate, (first + 0.04) * kRate), 220, 220 * 0.02);
  EXPECT_NEAR(hz_between(samples, (last - 0.2) * kRate, last * kRate), 440, 440 * 0.02);
  // No click where the first tone was cut: no sample jumps far from the last.
  int peak = 0, jump = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    jump = std::max(jump, std::abs(samples[i] - samples[i - 1]));
  }
  EXPECT_LT(jump, peak / 4) << "a jump of " << jump << " with a peak of " << peak;
}

TEST(SdlSound, WithoutSoundEachRequestRingsTheBellOnce) {
  struct Case {
    const char* why;
    std::vector<std::pair<const char*, std::string>> env;
  };
  const Case cases[] = {
      {"no such driver", {{"SDL_AUDIODRIVER", "nonexistent-driver"}}},
      {"device cannot open", {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "solnika-no-such-pcm"}}},
      {"file cannot be written",
       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/nonexistent/dir/x.raw"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Env env;
    for (const auto& [name, value] : c.env) env.set(name, value);
    int bells = 0;
    Music m;
    bool bg = false;
    testing::internal::CaptureStderr();
    {
      SdlSound sound([&] { ++bells; });
      auto start = Clock::now();
      sound.tone(440, 2);
      EXPECT_EQ(bells, 1);
      sound.play("CDE", m.parse("CDE", bg), false);
      EXPECT_EQ(bells, 2);
      // Nothing to sound, nothing to ring.
      sound.play("P4", m.parse("P4", bg), false);
      sound.tone(5, 2);
      sound.tone(440, 0);
      EXPECT_EQ(bells, 2);
      sound.drain();
      EXPECT_FALSE(sound.device_open());
      EXPECT_EQ(sound.queued_seconds(), 0);
      EXPECT_LT(Clock::now() - start, 2s);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(SdlSound, RequestsDoNotWaitForTheSound) {
  TempFile file;
  Env env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file.path());  // real-time pace
  SdlSound sound([] {});
  auto start = Clock::now();
  sound.tone(330, 18.2 * 2);
  Music m;
  bool bg = false;
  sound.play("L1 CDE", m.parse("L1 CDE", bg), false);
  EXPECT_LT(Clock::now() - start, 500ms);
  EXPECT_GT(sound.queued_seconds(), 7.0);
  EXPECT_LE(sound.queued_seconds(), 8.0);
  // Destroyed with all that still queued: it must not be waited for.
}

// Context switches of the player's thread and SDL's, by thread id and name
// (sanitizers run threads of their own that wake as they like).
std::map<std::string, long> context_switches_of_sound_threads() {
  std::map<std::string, long> out;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return out;
  while (dirent* e = readdir(dir)) {
    std::string tid = e->d_name;
    if (tid[0] == '.') continue;
    std::string task = "/proc/self/task/" + tid;
    std::string name;
    std::getline(std::ifstream(task + "/comm"), name);
    if (name.rfind("solnika-sound", 0) != 0 && name.rfind("SDL", 0) != 0) continue;
    std::ifstream status(task + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
    }
    out[tid + " " + name] = total;
  }
  closedir(dir);
  return out;
}

TEST(SdlSound, ClosesTheDeviceWhenSilentAndThenSleeps) {
  TempFile file;
  Env env;
  use_disk_driver(env, file.path());
  {
    SdlSound sound([] {}, 400ms);
    sound.tone(440, 1);
    sound.drain();
    EXPECT_TRUE(sound.device_open());
    auto deadline = Clock::now() + 3s;
    while (sound.device_open() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(sound.device_open());

    // Closed: no thread of ours may run at all.
    std::map<std::string, long> before = context_switches_of_sound_threads();
    ASSERT_EQ(before.size(), 1u) << "the player's own thread, and no SDL thread left";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(context_switches_of_sound_threads(), before);

    // And the next sound opens it again (the disk driver starts the file
    // afresh).
    sound.tone(880, 1);
    EXPECT_TRUE(sound.device_open());
    sound.drain();
  }
  std::vector<Burst> got = bursts(read_samples(file.path()));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].hz, 880, 880 * 0.02);
}

// In a fresh process, so that nothing else has loaded SDL yet.
TEST(SdlSound, LoadsSdlOnlyForTheFirstSound) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto loaded = [] {
    void* h = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
  };
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "nonexistent-driver", 1);
        int bells = 0;
        SdlSound sound([&] { ++bells; });
        bool early = loaded();
        sound.stop();        // nothing to stop
        sound.tone(440, 0);  // nothing to sound yet
        bool after_nothing = loaded();
        sound.tone(440, 1);
        std::fprintf(stderr, "early=%d after_nothing=%d later=%d bells=%d\n", early, after_nothing, loaded(),
                     bells);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "early=0 after_nothing=0 later=1 bells=1");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace rt
