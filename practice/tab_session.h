// The drill running in the pupil's own tab: the same session as a classroom
// server's, fed the page's messages as bytes, its messages queued for the
// page to take, and each 展開 as a JSON object for the page to keep. No
// sockets, no resume: a reload starts at the start menu.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "session/outbox.h"
#include "session/pupil_events.h"
#include "session/web_session.h"

namespace practice {

class TabSession {
 public:
  TabSession(web::SessionDeps deps, bool mute);
  // One message of the page, as it would go over the WebSocket.
  void receive(std::string_view bytes);
  // The next message for the page, oldest first; false when none waits.
  bool take(std::string& message);
  // The next 展開 judged (answer_json), oldest first; false when none waits.
  bool take_answer(std::string& json);
  bool ended() const { return session_.ended() || refused_; }

 private:
  struct Queue : web::Outbox {
    std::deque<std::string> waiting;
    void send(std::string message) override { waiting.push_back(std::move(message)); }
  };
  struct Answers : web::PupilEvents {
    std::deque<std::string> waiting;
    void judged(const web::Pupil& who, const web::Judged& what) override;
  };
  Queue queue_;
  Answers answers_;
  web::WebSession session_;
  bool refused_ = false;
};

}  // namespace practice
