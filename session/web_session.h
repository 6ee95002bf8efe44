// One pupil's drill in a browser tab: a run time of its own with every form,
// its own random generator and clock, the page as display and sound. Client
// messages in, server messages out through the outbox; no networking here.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "drill/live_drill.h"
#include "drill/verdict.h"
#include "runtime/clock_random.h"
#include "runtime/runtime.h"
#include "session/drill_keeper.h"
#include "session/outbox.h"
#include "session/protocol.h"
#include "session/pupil_events.h"
#include "session/web_display.h"
#include "session/web_sound.h"

namespace web {

// Someone else who sees a session's screen (the teacher): every screen,
// runs and cursor message its page gets. Called on the session's strand;
// whatever it does with them must not wait.
class ScreenTap {
 public:
  virtual ~ScreenTap() = default;
  virtual void screen(const std::string& message) = 0;
};

// Where a new tap's view of the screen begins.
enum class TapStart { WholeScreenNow, NextWholeScreen };

// The random generator and clock of a session.
struct SessionDeps {
  std::unique_ptr<rt::Random> random;
  std::unique_ptr<rt::Clock> clock;
};
// A generator seeded apart from every other session's, and the system clock.
SessionDeps system_deps();

class WebSession {
 public:
  WebSession(Outbox& out, SessionDeps deps, bool mute);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // Who the session is and who hears of its drill: that it joined, at
  // start(); each 展開, before its verdict goes out; that it left, when the
  // session is gone (not when its page only dropped). Null: nobody listens.
  void listen(PupilEvents* events, Pupil who) {
    events_ = events;
    pupil_ = std::move(who);
  }
  const Pupil& pupil() const { return pupil_; }
  // The page joined as a pupil of the class list: from now on the list's
  // number and name are the session's, and names the page sends are
  // ignored. The listeners hear of it as of a name.
  void join_listed(std::int64_t listed, int number, const std::string& name);
  Pupil& pupil() { return pupil_; }
  // Where the drill is kept beyond the process once its page holds a
  // resume key; null: nowhere.
  void keep_with(DrillKeeper* keeper) { keeper_ = keeper; }
  // The page holds a resume key of this hash: from now on the drill's
  // state is kept under it after every step.
  void keyed(const KeyHash& hash);

  // Shows the start menu: the first screen goes out.
  void start();
  // In place of start(): the drill a server before this one kept (its
  // keeper's bytes), as it was, kept on under its key's hash. False, with
  // nothing shown and nobody told, when the bytes are no drill of this
  // program's.
  bool restore(const std::string& state);
  // One message from the page. Once the program has ended (終了), the end
  // message has gone out and nothing more is done.
  void receive(const ClientMessage& m);
  bool ended() const { return runtime_.ended(); }
  rt::Runtime& runtime() { return runtime_; }
  // The drill the pupil sees, or null on the menu.
  const drill::DrillState* drill_state() { return drill_.shown(runtime_); }

  // A dropped connection: nothing goes out until the session is attached
  // to a page again.
  void detach() { relay_.to = nullptr; }
  // A page takes the session up again: it gets the whole screen, and the
  // notes only once it says its audio is ready.
  void attach(Outbox& out);

  // A message from the teacher, shown by the page beside the screen: the
  // drill never sees it, so it takes no key. While no page is attached it
  // waits for the next one.
  void notice(const std::string& text);
  // The class's task, or none: the session counts its pupil's right answers
  // toward it and the page shows them. The same task again changes nothing.
  // Settings come with a version: one older than the last taken is dropped
  // (a setting told twice may arrive after a newer one).
  void set_task(std::uint64_t version, const std::optional<ClassTask>& task);
  // Whether the pupil is given hints, as the teacher set it for the class.
  void set_hints(std::uint64_t version, bool on);
  // The session's wall clock.
  std::int64_t unix_ms() { return deps_.clock->unix_ms(); }

  // Another viewer of the screen: from now on it gets what the page gets,
  // from the whole screen now (on the session's strand only) or from the
  // next whole screen (as after a resume). Safe from any thread but for
  // WholeScreenNow.
  void add_tap(const std::shared_ptr<ScreenTap>& tap, TapStart start);
  void remove_tap(const ScreenTap* tap);

 private:
  void after_event();
  // Tells the keeper of the state when it changed.
  void save_state();
  void tell_focus();
  void announce(const std::string& text);
  void tell_judged(const drill::Verdict& v);
  void tell_posed();
  // Beside the screen: what the page shows of the task and the hint.
  void tell_task();
  void show_hint(std::string hint);
  // A new problem (or none) forgets the wrong answers and the hint of the last.
  void follow_problem();

  // The page the session talks to now, if any. While a message from the
  // page is handled, what goes out waits, so that a verdict reaches the page
  // only after its listeners have heard of it.
  struct Relay : Outbox {
    Outbox* to = nullptr;
    bool holding = false;
    std::vector<std::string> held;
    // Viewers besides the page; one relaxed load per message while none.
    std::atomic<bool> tapped{false};
    std::mutex taps_mutex;
    std::vector<std::shared_ptr<ScreenTap>> taps;
    void send(std::string message) override {
      if (tapped.load(std::memory_order_relaxed) && draws_screen(message)) {
        std::lock_guard<std::mutex> lock(taps_mutex);
        for (const auto& t : taps) t->screen(message);
      }
      if (!to) return;
      if (holding)
        held.push_back(std::move(message));
      else
        to->send(std::move(message));
    }
    void release() {
      holding = false;
      for (std::string& m : held)
        if (to) to->send(std::move(m));
      held.clear();
    }
  };
  Relay relay_;
  SessionDeps deps_;
  WebDisplay display_;
  WebSound sound_;
  drill::LiveDrill drill_;  // outlives the forms, which tell it of their changes
  rt::Runtime runtime_;
  std::optional<drill::Verdict> verdict_;
  std::optional<Posed> posed_;  // the problem last told of
  PupilEvents* events_ = nullptr;
  Pupil pupil_;
  DrillKeeper* keeper_ = nullptr;
  bool keyed_ = false;
  std::string saved_;  // the state the keeper last heard of
  bool end_sent_ = false;
  bool modal_said_ = false;
  std::vector<std::string> unsent_notes_;  // the teacher's, while no page is attached
  std::optional<ClassTask> task_;
  int task_done_ = 0;
  bool hints_ = false;
  std::uint64_t task_version_ = 0, hints_version_ = 0;
  // The problem on the screen, its wrong 展開 so far, the hint shown for it.
  struct Problem {
    std::string form;
    int level, question, pa, pb, pc;
    bool operator==(const Problem&) const = default;
  };
  std::optional<Problem> problem_;
  int wrong_here_ = 0;
  std::string hint_;
  // The control whose focus was last told to the page.
  const rt::Form* focus_form_ = nullptr;
  int focus_index_ = -2;
};

}  // namespace web
