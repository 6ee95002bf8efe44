// The stream beneath a session's WebSocket, where small messages of the
// session's are framed and go to the socket together: a key's changed
// cells, cursor and focus cost one send and one wake-up of the page, not one
// each. The WebSocket's own writes (its frames of a large message, pongs,
// the close) come through async_write_some; all writes go one after the
// other, in the order they were asked for, each whole before the next.
#pragma once

#include <array>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace web {

// A message as a server sends it: a final frame, unmasked.
struct Message {
  bool text = false;
  std::string_view payload;
};

// The head of a final, unmasked frame of `n` payload bytes; its size.
std::size_t frame_head(unsigned char (&head)[10], bool text, std::uint64_t n);

template <class Next>
class OneWriteStream {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;
  using error_code = boost::system::error_code;
  // The most messages one write takes; more wait for the next.
  static constexpr std::size_t kMostMessages = 8;

  template <class... Args>
  explicit OneWriteStream(Args&&... args) : next_(std::forward<Args>(args)...) {}

  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  template <class Buffers, class Handler>
  auto async_read_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_read_some(buffers, std::forward<Handler>(handler));
  }

  // The WebSocket's own frames: written whole, after what was asked before.
  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [this](auto done, const Buffers& b) { enter(b, std::move(done)); }, handler, buffers);
  }

  // `messages` framed and written in one write; their payloads stay valid
  // until `handler` is called. At most kMostMessages, and one such write
  // at a time.
  template <class Handler>
  auto async_write_messages(std::span<const Message> messages, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [this, messages](auto done) {
          Frames& f = own_;
          f.count = 0;
          for (std::size_t i = 0; i < messages.size() && i < kMostMessages; ++i) {
            const Message& m = messages[i];
            std::size_t head = frame_head(f.heads[i], m.text, m.payload.size());
            f.buffers[f.count] = boost::asio::buffer(f.heads[i], head);
            f.buffers[f.count + 1] = boost::asio::buffer(m.payload.data(), m.payload.size());
            f.count += 2;
          }
          enter(Span{f.buffers.data(), f.count}, std::move(done));
        },
        handler);
  }

 private:
  // The session's frames of one write: heads here, payloads the session's.
  struct Frames {
    unsigned char heads[kMostMessages][10];
    std::array<boost::asio::const_buffer, 2 * kMostMessages> buffers;
    std::size_t count = 0;
  };
  struct Span {
    const boost::asio::const_buffer* at;
    std::size_t count;
    const boost::asio::const_buffer* begin() const { return at; }
    const boost::asio::const_buffer* end() const { return at + count; }
  };
  // A write that waits for the one on its way.
  struct Waiting {
    virtual ~Waiting() = default;
    virtual void start(OneWriteStream& s) = 0;
  };
  template <class Buffers, class Handler>
  struct Waits : Waiting {
    Waits(const Buffers& b, Handler h) : buffers(b), handler(std::move(h)) {}
    void start(OneWriteStream& s) override { s.write(buffers, std::move(handler)); }
    Buffers buffers;
    Handler handler;
  };

  template <class Buffers, class Handler>
  void enter(const Buffers& buffers, Handler handler) {
    if (writing_)
      waiting_.push_back(std::make_unique<Waits<Buffers, Handler>>(buffers, std::move(handler)));
    else
      write(buffers, std::move(handler));
  }

  template <class Buffers, class Handler>
  void write(const Buffers& buffers, Handler handler) {
    writing_ = true;
    auto executor = boost::asio::get_associated_executor(handler, next_.get_executor());
    boost::asio::async_write(next_, buffers,
                             boost::asio::bind_executor(executor, [this, h = std::move(handler)](
                                                                      error_code ec, std::size_t n) mutable {
                               writing_ = false;
                               if (!waiting_.empty()) {
                                 std::unique_ptr<Waiting> next = std::move(waiting_.front());
                                 waiting_.pop_front();
                                 next->start(*this);
                               }
                               // The last handler may end the session, and this with it.
                               std::move(h)(ec, n);
                             }));
  }

  Next next_;
  Frames own_;
  std::deque<std::unique_ptr<Waiting>> waiting_;
  bool writing_ = false;
};

inline std::size_t frame_head(unsigned char (&head)[10], bool text, std::uint64_t n) {
  head[0] = text ? 0x81 : 0x82;
  if (n < 126) {
    head[1] = static_cast<unsigned char>(n);
    return 2;
  }
  std::size_t bytes = n < 65536 ? 2 : 8;
  head[1] = bytes == 2 ? 126 : 127;
  for (std::size_t i = 0; i < bytes; ++i)
    head[2 + i] = static_cast<unsigned char>(n >> (8 * (bytes - 1 - i)));
  return 2 + bytes;
}

}  // namespace web

namespace boost::beast {

// The closing handshake ends the connection beneath.
template <class Next>
void teardown(role_type role, web::OneWriteStream<Next>& s, error_code& ec) {
  teardown(role, s.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(role_type role, web::OneWriteStream<Next>& s, Handler&& handler) {
  async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

}  // namespace boost::beast
