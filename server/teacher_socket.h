// A teacher's WebSocket (teacher/teacher_protocol.h): the hello with the
// key first, then the class's tiles from the roster, a pupil's screen live
// while the teacher watches it, and messages to the class.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/socket_session.h"
#include "teacher/teacher_protocol.h"

namespace web {

class TeacherOut;
class TeacherTap;

class TeacherSocket : public SocketSession {
 public:
  // `origin`: the Origin of its handshake, the teacher's page's own scheme, host and port.
  TeacherSocket(std::shared_ptr<Server::Impl> server, std::string class_code, std::string origin);

 private:
  friend class TeacherTap;

  void opened() override;
  bool received(std::string_view text, Frame frame) override;
  void on_idle() override;
  void left(Departure how) override;
  void tell_end(EndReason, const std::string&) override {}  // told only by the close code
  void written(const std::string& message) override;

  bool hello(std::string_view text, Frame frame);
  void send_json(std::string text);
  void watch(std::uint64_t session);
  void stop_watching();
  // To every pupil of the class, or to pupil `to` if it is of the class.
  void say(const std::string& given, std::optional<std::uint64_t> to);
  // The class list (teacher_list.cpp): a change made, or refused; the cards.
  void change_list(const TeacherMessage& m);
  void send_cards(const std::string& address);
  std::string class_list_now() const;
  void set_title(const std::string& given);

  // Once the hello was right: what it is fed through, and the pupil it watches.
  std::shared_ptr<TeacherOut> out_;
  std::shared_ptr<PupilLink> watched_;
  std::shared_ptr<TeacherTap> tap_;
  std::uint64_t watch_number_ = 0;
  std::string origin_;
};

}  // namespace web
