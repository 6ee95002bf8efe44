// The stream beneath a session's WebSocket: the session's messages are
// framed here, and everything that waits goes to the socket in one write,
// one write at a time. A key's runs, cursor and focus thus cost one send
// and one wake-up of the page, not one each. The WebSocket's own frames
// (pongs, the close) come through async_write_some and go in order with
// the session's.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

template <class Next>
class OneWriteStream {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;
  using error_code = boost::system::error_code;

  template <class... Args>
  explicit OneWriteStream(Args&&... args) : next_(std::forward<Args>(args)...) {}

  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  // Told after each write, with its outcome; set once, before the first.
  void on_written(std::function<void(error_code)> f) { written_ = std::move(f); }

  // A whole message of the session's as a final frame, text or binary, as
  // a server sends it (unmasked).
  void append(bool text, std::string_view payload) {
    std::size_t before = pending_.size();
    pending_.reserve(before + kMostHead + payload.size());
    pending_.push_back(static_cast<char>(text ? 0x81 : 0x82));
    std::uint64_t n = payload.size();
    if (n < 126) {
      pending_.push_back(static_cast<char>(n));
    } else if (n < 65536) {
      pending_.push_back(static_cast<char>(126));
      for (int shift = 8; shift >= 0; shift -= 8) pending_.push_back(static_cast<char>(n >> shift));
    } else {
      pending_.push_back(static_cast<char>(127));
      for (int shift = 56; shift >= 0; shift -= 8) pending_.push_back(static_cast<char>(n >> shift));
    }
    pending_.append(payload);
    own_pending_ += pending_.size() - before;
  }
  // Writes what waits, now or when the write on its way ends. `keep` is
  // held till the write with the session's bytes ends.
  void flush(std::shared_ptr<void> keep) {
    if (own_pending_ == 0) return;
    keep_ = std::move(keep);
    if (!writing_) start();
  }
  // The session's bytes appended and not yet written.
  std::size_t own_unwritten() const { return own_pending_ + own_sending_; }

  template <class Handler>
  auto async_read_some(const auto& buffers, Handler&& handler) {
    return next_.async_read_some(buffers, std::forward<Handler>(handler));
  }

  // The WebSocket's own frames: after what waits, completed once written.
  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [this](auto done, const ConstBuffers& b) {
          std::size_t n = boost::asio::buffer_size(b);
          std::size_t at = pending_.size();
          pending_.resize(at + n);
          boost::asio::buffer_copy(boost::asio::buffer(pending_.data() + at, n), b);
          pending_done_.push_back(std::make_unique<Done<decltype(done)>>(std::move(done), n));
          if (!writing_) start();
        },
        handler, buffers);
  }

 private:
  struct Waiting {
    virtual ~Waiting() = default;
    virtual void call(error_code ec) = 0;
  };
  template <class Handler>
  struct Done : Waiting {
    Done(Handler h, std::size_t n) : handler(std::move(h)), size(n) {}
    void call(error_code ec) override { std::move(handler)(ec, ec ? 0 : size); }
    Handler handler;
    std::size_t size;
  };

  void start() {
    writing_ = true;
    sending_.swap(pending_);
    pending_.clear();
    own_sending_ = own_pending_;
    own_pending_ = 0;
    sending_done_.swap(pending_done_);
    pending_done_.clear();
    // Without bytes of the session's, the WebSocket's handlers hold it.
    std::shared_ptr<void> keep = own_sending_ ? std::move(keep_) : nullptr;
    boost::asio::async_write(next_, boost::asio::buffer(sending_),
                             [this, keep = std::move(keep)](error_code ec, std::size_t) {
                               writing_ = false;
                               own_sending_ = 0;
                               // An open session that nobody types into holds no buffer.
                               std::string().swap(sending_);
                               std::vector<std::unique_ptr<Waiting>> done = std::move(sending_done_);
                               sending_done_.clear();
                               std::shared_ptr<void> kept;
                               if (ec) {
                                 // Nothing more gets through: whatever waits is told so.
                                 for (auto& d : pending_done_) done.push_back(std::move(d));
                                 pending_done_.clear();
                                 pending_.clear();
                                 own_pending_ = 0;
                                 kept = std::move(keep_);
                               } else if (!pending_.empty()) {
                                 start();
                               }
                               if (written_) written_(ec);
                               // The last of these may end the session, and this with it.
                               for (auto& d : done) d->call(ec);
                             });
  }

  Next next_;
  std::function<void(error_code)> written_;
  std::shared_ptr<void> keep_;
  // The longest head of a frame: its first byte, the 64-bit length's.
  static constexpr std::size_t kMostHead = 10;
  // What waits for the next write, and what the write on its way holds.
  std::string pending_, sending_;
  std::size_t own_pending_ = 0, own_sending_ = 0;
  std::vector<std::unique_ptr<Waiting>> pending_done_, sending_done_;
  bool writing_ = false;
};

}  // namespace web

namespace boost::beast {

// The closing handshake ends the connection beneath.
template <class Next>
void teardown(role_type role, web::OneWriteStream<Next>& s, error_code& ec) {
  using websocket::teardown;
  teardown(role, s.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(role_type role, web::OneWriteStream<Next>& s, Handler&& handler) {
  using websocket::async_teardown;
  async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

}  // namespace boost::beast
