#include "server/teacher_socket.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <variant>
#include <vector>

#include "server/class_address.h"
#include "server/machine_addresses.h"
#include "session/plain_text.h"
#include "teacher/teacher_protocol.h"
#include "texts/texts.h"

namespace web {

namespace net = boost::asio;

namespace {

// A teacher's page is sent a whole class's tiles at once: it may have more
// waiting than a pupil's before it counts as not reading.
constexpr std::size_t kTeacherQueueFactor = 4;

// A class's name beside its code, at most this many characters.
constexpr std::size_t kMaxTitleChars = 30;

}  // namespace

// What a teacher's socket is fed: by the roster, and from a watched
// pupil's strand; each hands its messages over to the socket's strand.
class TeacherOut : public TeacherFeed {
 public:
  TeacherOut(std::weak_ptr<SocketSession> socket, net::any_io_executor strand)
      : socket_(std::move(socket)), strand_(std::move(strand)) {}
  bool ready() const override { return unwritten.load() == 0; }
  void deliver(std::vector<std::string> texts) override {
    unwritten += static_cast<int>(texts.size());
    net::post(strand_, [socket = socket_, texts = std::move(texts)]() mutable {
      std::shared_ptr<SocketSession> s = socket.lock();
      if (!s) return;
      for (std::string& t : texts) s->send(std::move(t));
    });
  }
  // Texts queued or on their way and not yet written.
  std::atomic<int> unwritten{0};

 private:
  std::weak_ptr<SocketSession> socket_;
  net::any_io_executor strand_;
};

// A watched pupil's screen for one watch of a teacher: what comes after the
// teacher watched another is dropped.
class TeacherTap : public ScreenTap {
 public:
  TeacherTap(std::weak_ptr<SocketSession> socket, net::any_io_executor strand, std::uint64_t watch)
      : socket_(std::move(socket)), strand_(std::move(strand)), watch_(watch) {}
  void screen(const std::string& message) override {
    net::post(strand_, [socket = socket_, watch = watch_, message] {
      auto s = std::static_pointer_cast<TeacherSocket>(socket.lock());
      if (s && s->watch_number_ == watch) s->send(message);
    });
  }

 private:
  std::weak_ptr<SocketSession> socket_;
  net::any_io_executor strand_;
  std::uint64_t watch_;
};

TeacherSocket::TeacherSocket(std::shared_ptr<Server::Impl> server, std::string class_code, std::string origin)
    : SocketSession(server, std::move(class_code), kTeacherSubprotocol,
                    server->config.limits.send_queue * kTeacherQueueFactor),
      origin_(std::move(origin)) {}

// The hello with the key comes first, within the handshake timeout; till
// then nothing is sent.
void TeacherSocket::opened() {
  idle_at(SteadyClock::now() + limits_.handshake_timeout);
  if (server_->stopping)
    return end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
  read();
}

// After the hello, a teacher's page only watches: no idle timeout.
void TeacherSocket::on_idle() {
  if (!out_) end(EndReason::Refused, kTeacherForbidden, "forbidden");
}

bool TeacherSocket::received(std::string_view text, Frame frame) {
  if (!out_) return hello(text, frame);
  if (frame == Frame::Binary) {
    end(EndReason::Refused, close_code::kUnsupported, "binary frames are not part of the protocol");
    return false;
  }
  if (!flood().take(last_activity())) {
    end(EndReason::Refused, close_code::kPolicy, "too many events");
    return false;
  }
  if (!rate().take(last_activity())) return true;
  TeacherMessage m = read_teacher_message(text);
  if (const auto* w = std::get_if<WatchMessage>(&m)) {
    watch(w->session);
  } else if (std::holds_alternative<UnwatchMessage>(m)) {
    stop_watching();
    send_json(watching_message(std::nullopt));
  } else if (const auto* s = std::get_if<SayMessage>(&m)) {
    say(s->text, s->session);
  } else if (const auto* t = std::get_if<SetTaskMessage>(&m)) {
    server_->roster->set_task(class_code_, t->task);
  } else if (const auto* h = std::get_if<SetHintsMessage>(&m)) {
    server_->roster->set_hints(class_code_, h->on);
  } else if (const auto* r = std::get_if<RemoveMessage>(&m)) {
    server_->roster->remove_tile(class_code_, r->session);
  } else if (std::holds_alternative<LessonMessage>(m)) {
    server_->roster->start_lesson(class_code_);
  } else if (const auto* c = std::get_if<CardsMessage>(&m)) {
    send_cards(c->address);
  } else if (std::holds_alternative<ListPutMessage>(m) || std::holds_alternative<ListRemoveMessage>(m) ||
             std::holds_alternative<ListRenewMessage>(m) || std::holds_alternative<ListOnlyMessage>(m)) {
    change_list(m);
  } else if (const auto* a = std::get_if<MapAnswersMessage>(&m)) {
    send_json(server_->roster->map_answers(class_code_, a->pupil, a->mistake));
  } else if (const auto* t = std::get_if<TitleMessage>(&m)) {
    set_title(t->title);
  } else {
    end(EndReason::Refused, close_code::kProtocol, "not a message of the teacher's protocol");
    return false;
  }
  return true;
}

// Anything but the hello with the key: closed without a word.
bool TeacherSocket::hello(std::string_view text, Frame frame) {
  TeacherMessage m = frame == Frame::Text ? read_teacher_message(text) : TeacherMessage{};
  const auto* hello = std::get_if<HelloMessage>(&m);
  if (!hello || !teacher_key_matches(server_->key, hello->key)) {
    end(EndReason::Refused, kTeacherForbidden, "forbidden");
    return false;
  }
  cancel_idle();
  out_ = std::make_shared<TeacherOut>(weak_from_this(), executor());
  for (std::string& first : server_->roster->add_teacher(class_code_, out_)) send_json(std::move(first));
  send_json(class_list_now());
  const bool v6 = server_->bound.address().is_v6();
  std::vector<std::string> pupils =
      pupil_urls(server_->bound,
                 interface_addresses(v6 ? AddressFamilies::V4AndV6 : AddressFamilies::V4, Loopback::LeftOut),
                 class_code_);
  send_json(class_message(class_code_, server_->roster->title(class_code_),
                          origin_first(origin_, std::move(pupils), class_code_)));
  return true;
}

void TeacherSocket::set_title(const std::string& given) {
  std::optional<std::string> title = plain_text(given, kMaxTitleChars);
  if (!title) return send_json(title_refused_message());
  server_->roster->set_title(class_code_, *title);  // told to this page too, with the others
}

void TeacherSocket::send_json(std::string text) {
  if (closing()) return;
  ++out_->unwritten;
  queue(std::move(text));
}

void TeacherSocket::written(const std::string& message) {
  if (out_ && is_json(message)) --out_->unwritten;
}

void TeacherSocket::watch(std::uint64_t session) {
  stop_watching();
  std::shared_ptr<PupilLink> link = server_->roster->pupil(class_code_, session);
  send_json(watching_message(link ? std::optional<std::uint64_t>(session) : std::nullopt));
  if (!link) return;
  watched_ = link;
  tap_ = std::make_shared<TeacherTap>(weak_from_this(), executor(), watch_number_);
  link->watch(tap_);
}

void TeacherSocket::stop_watching() {
  ++watch_number_;  // what is still on its way from the last one is dropped
  if (watched_) watched_->unwatch(tap_.get());
  watched_.reset();
  tap_.reset();
}

void TeacherSocket::say(const std::string& given, std::optional<std::uint64_t> to) {
  std::optional<std::string> text = plain_text(given, kMaxSayChars);
  if (!text || text->empty()) return send_json(say_refused_message());
  std::vector<std::shared_ptr<PupilLink>> pupils;
  if (!to) {
    pupils = server_->roster->pupils(class_code_);
  } else if (std::shared_ptr<PupilLink> one = server_->roster->pupil(class_code_, *to)) {
    pupils.push_back(std::move(one));
  }
  for (const auto& p : pupils) p->say(*text);
  // To the class: counted as pupils in the room (a pupil's second tab, or a
  // page away, is no one more).
  send_json(said_message(to ? pupils.size() : server_->roster->connected_pupils(class_code_)));
}

void TeacherSocket::left(Departure) {
  if (!out_) return;
  stop_watching();
  server_->roster->remove_teacher(out_.get());
}

}  // namespace web
