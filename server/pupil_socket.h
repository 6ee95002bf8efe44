// A pupil's WebSocket: the drill it plays (session/protocol.h), resuming a
// drill by its key, and handing a drill over from a connection that has
// not noticed it dropped.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/socket_session.h"

namespace web {

class PupilSocket : public SocketSession {
 public:
  PupilSocket(std::shared_ptr<Server::Impl> server, std::string class_code);

  // On the old connection's strand: the drill goes to another connection,
  // and this one goes without a word.
  void hand_over(const std::shared_ptr<KeptSession>& found);

 private:
  void opened() override;
  bool received(std::string_view text, Frame frame) override;
  void on_idle() override;
  void ending() override;
  void left(Departure how) override;
  void tell_end(EndReason reason, const std::string& why) override;

  void idle_from_last_activity();
  // The page brings a pupil's join code: the session is that pupil of the
  // class list from now on, or the page hears that the code names nobody.
  void join(const JoinMessage& m);
  // Whether the class lets this message through to the drill: a class that
  // takes only the pupils of its list keeps a page that joined by no code
  // at its door (its names, keys, clicks and text are dropped; the page is
  // told once why).
  bool admits(const ClientMessage& m);
  // A page that keeps a resume key: it gets one for its drill, or the
  // drill of the key it brings. False when that drill is gone, or while the
  // connection that still holds it lets it go.
  bool session(const SessionMessage& m);
  // Talks to the drill from now on: its key, then its whole screen.
  void adopt(const std::shared_ptr<KeptSession>& found);
  // On this connection's strand, once the old one let the drill go.
  void take_over(const std::shared_ptr<KeptSession>& found);
  // The connection that holds the drill has not noticed its page dropped (a
  // sleeping tablet), or is another page's that asked a moment before: it
  // lets the drill go on its own strand, without a word, then this one
  // takes it up on its own.
  void take_from(const std::shared_ptr<PupilSocket>& holder, const std::shared_ptr<KeptSession>& found);
  std::shared_ptr<PupilSocket> self();

  std::shared_ptr<KeptSession> kept_;
  bool told_list_only_ = false;
};

// The roster's way to a pupil's drill, wherever its connection is.
class DrillLink : public PupilLink {
 public:
  DrillLink(std::weak_ptr<Server::Impl> server, std::weak_ptr<KeptSession> drill)
      : server_(std::move(server)), drill_(std::move(drill)) {}
  void watch(const std::shared_ptr<ScreenTap>& tap) override;
  void unwatch(const ScreenTap* tap) override;
  void say(const std::string& text) override;
  void set_task(std::uint64_t version, const std::optional<ClassTask>& task) override;
  void set_hints(std::uint64_t version, bool on) override;

 private:
  // Runs `what` on the drill where it is: on its connection's strand, or
  // once its page comes back.
  void tell(std::function<void(WebSession&)> what);

  std::weak_ptr<Server::Impl> server_;
  std::weak_ptr<KeptSession> drill_;
};

}  // namespace web
