// The module's entry points, called from the page's script (practice_link.js):
// open a session, hand it the page's messages, take its answers. One session
// per module instance, as one tab has one drill.
#include <emscripten.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "practice/tab_session.h"
#include "runtime/clock_random.h"

namespace {

// The time from the page: Date.now() in a tab, the test's own time under
// node (Module.clockMs).
EM_JS(double, page_clock_ms, (), { return Module['clockMs'] ? Module['clockMs']() : Date.now(); });

class PageClock : public rt::Clock {
 public:
  std::string time_text() override {
    std::time_t now = static_cast<std::time_t>(unix_ms() / 1000);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100, tm.tm_sec % 100);
    return buf;
  }
  std::int64_t unix_ms() override { return static_cast<std::int64_t>(page_clock_ms()); }
};

std::unique_ptr<practice::TabSession> session;
std::string taken;

}  // namespace

extern "C" {

// A new session at the start menu. `seeded`: the generator starts from
// `seed` (the page's crypto.getRandomValues); else from its fixed state.
EMSCRIPTEN_KEEPALIVE void practice_open(int seeded, double seed, int mute) {
  web::SessionDeps deps{std::make_unique<rt::SeededRandom>(), std::make_unique<PageClock>()};
  if (seeded) deps.random->seed(seed);
  session = std::make_unique<practice::TabSession>(std::move(deps), mute != 0);
}

EMSCRIPTEN_KEEPALIVE void practice_receive(const std::uint8_t* bytes, int size) {
  if (session) session->receive(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// The size of the next message for the page, whose bytes practice_taken()
// then points at; -1 when none waits.
EMSCRIPTEN_KEEPALIVE int practice_take() {
  if (!session || !session->take(taken)) return -1;
  return static_cast<int>(taken.size());
}

EMSCRIPTEN_KEEPALIVE const char* practice_taken() { return taken.data(); }

// The same for the next 展開 judged, as JSON (practice/answer_json.h).
EMSCRIPTEN_KEEPALIVE int practice_take_answer() {
  if (!session || !session->take_answer(taken)) return -1;
  return static_cast<int>(taken.size());
}

EMSCRIPTEN_KEEPALIVE int practice_ended() { return session && session->ended() ? 1 : 0; }

}  // extern "C"
