#include "backends/sdl_audio.h"

#include <SDL2/SDL.h>  // types only: the library is opened with dlopen
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>

#include "runtime/plain_math.h"
#include "runtime/shared_library.h"

namespace rt {
namespace {

using Clock = std::chrono::steady_clock;

// 512 samples: a tone asked for while the device is open starts within
// about 11 ms; 94 wake-ups a second, only while the device is open.
constexpr int kBufferSamples = 512;
// Ramps at both ends of a note keep it from clicking.
constexpr double kAttackSamples = 0.003 * SdlSound::kRate;
constexpr double kReleaseSamples = 0.005 * SdlSound::kRate;
constexpr double kAmplitude = 0.3 * 32767;
// Softens a sine towards a square: closer to the beeper these tunes were
// written for, without its harshness.
constexpr double kDrive = 2.0;
// An open device whose callback has not run for this long while there is
// something to play is taken as dead.
constexpr auto kStallLimit = std::chrono::seconds(2);
constexpr auto kWatchEvery = std::chrono::milliseconds(250);
constexpr double kLowestHz = 20;
constexpr double kHighestHz = 20000;

// One stretch of the stream: `samples` long, the first `sounding` of them
// carry a tone of `hz` (0: silence).
struct Segment {
  double hz = 0;
  std::int64_t samples = 0;
  std::int64_t sounding = 0;
};

// The few SDL functions used, resolved with dlsym.
struct SdlApi {
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  // From the maths library, which SDL brings in: the program itself does
  // not link it (see runtime/plain_math.h).
  double (*Sin)(double) = nullptr;
  double (*Tanh)(double) = nullptr;
};

void quiet_log(void*, int, SDL_LogPriority, const char*) {}
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its errors (no card, unknown device) on stderr, over the
// screen. SDL links it, so it is loaded by now if it is there at all.
void silence_alsa() {
  void* asound = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (asound == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  SetHandler set = nullptr;
  if (resolve(asound, "snd_lib_error_set_handler", set)) set(quiet_alsa);
  dlclose(asound);  // drops only the reference taken just now
}

double wave(const SdlApi& api, double phase) { return api.Tanh(kDrive * api.Sin(phase)) / api.Tanh(kDrive); }

bool audible(double hz) { return hz >= kLowestHz && hz <= kHighestHz; }

std::int64_t to_samples(double seconds) {
  seconds = std::clamp(seconds, 0.0, SdlSound::kMaxQueuedSeconds);
  return round_away(seconds * SdlSound::kRate);
}

}  // namespace

struct SdlSound::Impl {
  Impl(std::function<void()> b, std::chrono::milliseconds idle) : bell(std::move(b)), idle_close(idle) {}
  ~Impl();

  void submit(const std::vector<Segment>& segments);
  void cut();
  bool ensure_device();  // dev_mu held
  void quit_audio();     // dev_mu held
  bool load();
  static void SDLCALL callback(void* self, Uint8* stream, int len);
  void render(std::int16_t* out, int n);  // mu held
  void watch();
  void close(bool failed);
  bool busy() const { return !queue.empty() || callbacks <= tail; }  // mu held

  std::function<void()> bell;
  const Clock::duration idle_close;

  // Loading, opening and closing; taken before `mu`, never inside the
  // audio callback.
  std::mutex dev_mu;
  enum class Lib { kUntried, kReady, kMissing } lib = Lib::kUntried;
  // SDL's audio is initialised only while a device is open: initialised,
  // it may run a thread of its own (ALSA's looks for new devices ten times
  // a second), and an idle program must have none.
  bool audio_up = false;
  SdlApi sdl;
  std::atomic<SDL_AudioDeviceID> dev{0};
  std::thread worker;
  std::thread loader;  // prepare(): done after loading

  // Shared by the caller, the audio callback and the worker.
  mutable std::mutex mu;
  std::condition_variable wake;     // the worker
  std::condition_variable drained;  // drain()
  bool open = false;
  bool quit = false;
  std::deque<Segment> queue;
  std::int64_t done = 0;    // samples rendered of queue.front()
  std::int64_t queued = 0;  // samples in the queue not yet rendered
  double phase = 0;
  std::uint64_t callbacks = 0;  // callbacks since the device opened
  std::uint64_t tail = 0;       // the callback in which the queue ran dry
  Clock::time_point silent_since;
};

SdlSound::Impl::~Impl() {
  {
    std::lock_guard lk(mu);
    quit = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
  if (loader.joinable()) loader.join();
  std::lock_guard dl(dev_mu);
  if (SDL_AudioDeviceID id = dev.exchange(0)) {
    {
      std::lock_guard lk(mu);
      open = false;
      queue.clear();
    }
    sdl.CloseAudioDevice(id);
  }
  if (audio_up) sdl.QuitSubSystem(SDL_INIT_AUDIO);
  // The library stays: SDL leaves thread-local data whose destructors
  // live in it.
}

bool SdlSound::Impl::load() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  bool ok = resolve(handle, "SDL_SetHint", sdl.SetHint) &&
            resolve(handle, "SDL_LogSetOutputFunction", sdl.LogSetOutputFunction) &&
            resolve(handle, "SDL_InitSubSystem", sdl.InitSubSystem) &&
            resolve(handle, "SDL_QuitSubSystem", sdl.QuitSubSystem) &&
            resolve(handle, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
            resolve(handle, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
            resolve(handle, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus) &&
            resolve(handle, "SDL_CloseAudioDevice", sdl.CloseAudioDevice);
  if (!ok) return false;
  void* maths = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (maths == nullptr) maths = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  if (maths == nullptr || !resolve(maths, "sin", sdl.Sin) || !resolve(maths, "tanh", sdl.Tanh)) return false;
  silence_alsa();
  sdl.LogSetOutputFunction(quiet_log, nullptr);
  // Audio brings in SDL's events, which would take over SIGINT and SIGTERM.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "solnika");
  return true;
}

void SdlSound::Impl::quit_audio() {
  if (!audio_up) return;
  sdl.QuitSubSystem(SDL_INIT_AUDIO);
  audio_up = false;
}

bool SdlSound::Impl::ensure_device() {
  if (lib == Lib::kUntried) lib = load() ? Lib::kReady : Lib::kMissing;
  if (lib != Lib::kReady) return false;
  if (dev != 0) return true;
  if (!audio_up) audio_up = sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!audio_up) return false;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Impl::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants.
  SDL_AudioDeviceID id = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    quit_audio();
    return false;
  }
  dev = id;
  {
    std::lock_guard lk(mu);
    open = true;
    callbacks = tail = 0;
    silent_since = Clock::now();
  }
  if (!worker.joinable()) worker = std::thread([this] { watch(); });
  return true;
}

void SdlSound::Impl::submit(const std::vector<Segment>& segments) {
  if (segments.empty()) return;
  std::unique_lock dl(dev_mu);
  bool was_open = dev != 0;
  if (!ensure_device()) {
    dl.unlock();
    bool sounds =
        std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.sounding > 0; });
    if (sounds && bell) bell();
    return;
  }
  {
    std::lock_guard lk(mu);
    for (const Segment& s : segments) {
      if (queued + s.samples > to_samples(kMaxQueuedSeconds)) break;
      queue.push_back(s);
      queued += s.samples;
    }
  }
  // Opened paused so that the first buffer already holds the sound.
  if (!was_open) sdl.PauseAudioDevice(dev, 0);
  wake.notify_one();
}

void SdlSound::Impl::cut() {
  std::lock_guard lk(mu);
  if (queue.empty()) return;
  if (done == 0) {
    queue.clear();
  } else {
    // The note under way ends with its release ramp from where it is now.
    Segment& s = queue.front();
    s.sounding = std::min(s.sounding, done + static_cast<std::int64_t>(kReleaseSamples));
    s.samples = std::max(done, s.sounding);
    queue.erase(queue.begin() + 1, queue.end());
  }
  queued = queue.empty() ? 0 : queue.front().samples - done;
  silent_since = Clock::now();  // the device is not idle: the next request follows
}

void SDLCALL SdlSound::Impl::callback(void* self, Uint8* stream, int len) {
  auto* impl = static_cast<Impl*>(self);
  std::lock_guard lk(impl->mu);
  ++impl->callbacks;
  bool had = !impl->queue.empty();
  impl->render(reinterpret_cast<std::int16_t*>(stream), len / static_cast<int>(sizeof(std::int16_t)));
  if (!impl->queue.empty()) return;
  if (had) {
    impl->tail = impl->callbacks;
    impl->silent_since = Clock::now();
  } else {
    impl->drained.notify_all();
  }
}

void SdlSound::Impl::render(std::int16_t* out, int n) {
  int i = 0;
  while (i < n && !queue.empty()) {
    Segment& s = queue.front();
    if (done == 0) phase = 0;  // each note starts from a zero crossing
    auto take = static_cast<int>(std::min<std::int64_t>(n - i, s.samples - done));
    double step = 2 * std::numbers::pi * s.hz / kRate;
    for (int j = 0; j < take; ++j) {
      std::int64_t k = done + j;
      double v = 0;
      if (k < s.sounding) {
        double env = std::min({1.0, (k + 1) / kAttackSamples, (s.sounding - k) / kReleaseSamples});
        v = kAmplitude * env * wave(sdl, phase);
      }
      out[i + j] = static_cast<std::int16_t>(round_away(v));
      phase += step;
    }
    phase = remainder_of(phase, 2 * std::numbers::pi);
    done += take;
    queued -= take;
    i += take;
    if (done == s.samples) {
      queue.pop_front();
      done = 0;
    }
  }
  std::fill(out + i, out + n, std::int16_t{0});
}

// Closes the device after a stretch of silence, or when it has died. With
// the device closed it waits for work with no timeout: an idle program
// makes no system calls.
void SdlSound::Impl::watch() {
  pthread_setname_np(pthread_self(), "solnika-sound");
  std::unique_lock lk(mu);
  std::uint64_t seen = callbacks;
  Clock::time_point seen_at = Clock::now();
  while (!quit) {
    if (!open) {
      wake.wait(lk);
      seen = callbacks;
      seen_at = Clock::now();
      continue;
    }
    Clock::time_point now = Clock::now();
    if (callbacks != seen) {
      seen = callbacks;
      seen_at = now;
    }
    bool failed =
        sdl.GetAudioDeviceStatus(dev) == SDL_AUDIO_STOPPED || (busy() && now - seen_at > kStallLimit);
    if (failed || (!busy() && now - silent_since >= idle_close)) {
      lk.unlock();
      close(failed);
      lk.lock();
      continue;
    }
    Clock::time_point until = now + kWatchEvery;
    if (!busy()) until = std::min(until, silent_since + idle_close);
    wake.wait_until(lk, until);
  }
}

void SdlSound::Impl::close(bool failed) {
  std::lock_guard dl(dev_mu);
  SDL_AudioDeviceID id = 0;
  {
    std::lock_guard lk(mu);
    if (!open) return;
    // A request may have come in while the lock was let go.
    if (!failed && (busy() || Clock::now() - silent_since < idle_close)) return;
    open = false;
    queue.clear();
    done = queued = 0;
    id = dev;
  }
  sdl.CloseAudioDevice(id);
  dev = 0;
  quit_audio();
  drained.notify_all();
}

void SdlSound::prepare() {
  std::lock_guard dl(impl_->dev_mu);
  if (impl_->lib != Impl::Lib::kUntried || impl_->loader.joinable()) return;
  impl_->loader = std::thread([impl = impl_.get()] {
    std::lock_guard dl(impl->dev_mu);
    if (impl->lib == Impl::Lib::kUntried) impl->lib = impl->load() ? Impl::Lib::kReady : Impl::Lib::kMissing;
  });
}

SdlSound::SdlSound(std::function<void()> bell, std::chrono::milliseconds idle_close)
    : impl_(std::make_unique<Impl>(std::move(bell), idle_close)) {}

SdlSound::~SdlSound() = default;

void SdlSound::play(const std::string&, const std::vector<Note>& notes, bool) {
  std::vector<Segment> segments;
  for (const Note& n : notes) {
    if (!std::isfinite(n.hz) || !std::isfinite(n.seconds) || !std::isfinite(n.sounding)) continue;
    Segment s;
    s.samples = to_samples(n.seconds);
    if (audible(n.hz)) {
      s.hz = n.hz;
      s.sounding = std::min(s.samples, to_samples(n.sounding));
    }
    if (s.samples > 0) segments.push_back(s);
  }
  impl_->submit(segments);
}

void SdlSound::tone(double hz, double ticks) {
  if (!std::isfinite(hz) || !std::isfinite(ticks) || ticks <= 0) return;
  Segment s;
  s.samples = to_samples(ticks / kTicksPerSecond);
  if (audible(hz)) {
    s.hz = hz;
    s.sounding = s.samples;
  }
  if (s.samples > 0) impl_->submit({s});
}

void SdlSound::stop() { impl_->cut(); }

void SdlSound::drain() {
  std::unique_lock lk(impl_->mu);
  impl_->drained.wait(lk, [this] { return !impl_->open || !impl_->busy(); });
}

double SdlSound::queued_seconds() const {
  std::lock_guard lk(impl_->mu);
  return static_cast<double>(impl_->queued) / kRate;
}

bool SdlSound::device_open() const { return impl_->dev != 0; }

}  // namespace rt
