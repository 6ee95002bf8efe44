// One pupil's drill in a browser tab: a run time of its own with every form,
// its own random generator and clock, the page as display and sound. Client
// messages in, server messages out through the outbox; no networking here.
#pragma once

#include <memory>
#include <optional>

#include "drill/live_drill.h"
#include "drill/verdict.h"
#include "runtime/clock_random.h"
#include "runtime/runtime.h"
#include "server/outbox.h"
#include "server/protocol.h"
#include "server/web_display.h"
#include "server/web_sound.h"

namespace web {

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

  // Shows the start menu: the first screen goes out.
  void start();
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

 private:
  void after_event();
  void announce(const std::string& text);

  // The page the session talks to now, if any.
  struct Relay : Outbox {
    Outbox* to = nullptr;
    void send(std::string message) override {
      if (to) to->send(std::move(message));
    }
  };
  Relay relay_;
  SessionDeps deps_;
  WebDisplay display_;
  WebSound sound_;
  drill::LiveDrill drill_;  // outlives the forms, which tell it of their changes
  rt::Runtime runtime_;
  std::optional<drill::Verdict> verdict_;
  bool end_sent_ = false;
  bool modal_said_ = false;
  // The control whose focus was last told to the page.
  const rt::Form* focus_form_ = nullptr;
  int focus_index_ = -2;
};

}  // namespace web
