// The connection as a pupil's or teacher's WebSocket reads it, with the one
// check of a frame's header that the WebSocket layer leaves out: a 64-bit
// payload length must have its top bit clear (RFC 6455, 5.2). A frame whose
// length has it set is handed on with a reserved bit set as well, which the
// layer refuses at its header, as it refuses every frame that breaks the
// protocol: with 1002, at once, not after waiting for a payload that
// cannot come.
//
// Only whole frame headers' first three bytes go on together (the top bit
// is in the third); what may not go on yet is held until more comes.
#pragma once

#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "server/handed_over_stream.h"

namespace web {

// Where the reader is in a page's frames (client frames: masked or not, the
// layer judges that).
class FrameScan {
 public:
  // Of the `held` bytes at `data`, how many of the first `limit` may go on
  // now; it passes over them (and marks a frame whose length is refused).
  std::size_t pass(unsigned char* data, std::size_t held, std::size_t limit);
  bool refused() const { return refused_; }

 private:
  std::uint64_t payload_left_ = 0;
  unsigned char head_[14] = {};
  std::size_t head_seen_ = 0;
  bool refused_ = false;
};

class FrameLengthCheck {
 public:
  using next_layer_type = HandedOverStream;
  using executor_type = next_layer_type::executor_type;

  explicit FrameLengthCheck(HandedOverStream next) : next_(std::move(next)) {}
  next_layer_type& next_layer() { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  template <class Buffers, class Handler>
  auto async_read_some(const Buffers& buffers, Handler&& handler) {
    return boost::asio::async_compose<Handler, void(boost::system::error_code, std::size_t)>(
        ReadOp<Buffers>{*this, buffers}, handler, next_);
  }
  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

 private:
  template <class Buffers>
  struct ReadOp {
    FrameLengthCheck& s;
    Buffers buffers;
    enum { kStart, kReadDirect, kRead, kDeliver } at = kStart;
    std::size_t ready = 0;
    boost::asio::mutable_buffer direct{};

    template <class Self>
    void operator()(Self& self, boost::system::error_code ec = {}, std::size_t n = 0) {
      if (at == kStart && s.held_.size() == 0) {
        // Nothing held: the connection is read straight into the reader's
        // buffer, which is looked over there; only the start of a header
        // that cannot go on yet is held back.
        direct = *boost::asio::buffer_sequence_begin(buffers);
        if (direct.size() >= kLeastDirect) {
          at = kReadDirect;
          return s.next_.async_read_some(direct, std::move(self));
        }
      }
      if (at == kReadDirect) {
        if (ec) return self.complete(ec, 0);
        auto* data = static_cast<unsigned char*>(direct.data());
        ready = s.scan_.pass(data, n, n);
        if (ready < n) {
          std::size_t kept = boost::asio::buffer_copy(s.held_.prepare(n - ready),
                                                      boost::asio::buffer(data + ready, n - ready));
          s.held_.commit(kept);
        }
        if (ready > 0) return self.complete({}, ready);
        at = kRead;
        return s.next_.async_read_some(s.held_.prepare(kReadSize), std::move(self));
      }
      if (at == kRead) {
        if (ec) return self.complete(ec, 0);
        s.held_.commit(n);
      }
      if (at == kDeliver) {
        std::size_t copied = boost::asio::buffer_copy(buffers, s.held_.data(), ready);
        s.held_.consume(copied);
        // Held bytes are rare (a header cut between reads): an idle
        // session keeps no buffer for them.
        if (s.held_.size() == 0) s.held_.shrink_to_fit();
        return self.complete({}, copied);
      }
      std::size_t limit = std::min(s.held_.size(), boost::asio::buffer_size(buffers));
      ready = s.scan_.pass(static_cast<unsigned char*>(s.held_.data().data()), s.held_.size(), limit);
      if (ready > 0 || boost::asio::buffer_size(buffers) == 0) {
        // Never completed from inside the call that started it; after a
        // read of the connection, at once.
        bool started_here = at == kStart;
        at = kDeliver;
        if (started_here) return boost::asio::post(s.next_.get_executor(), std::move(self));
        return (*this)(self);
      }
      at = kRead;
      s.next_.async_read_some(s.held_.prepare(kReadSize), std::move(self));
    }
  };
  // A reader's buffer smaller than this is read through the held bytes.
  static constexpr std::size_t kLeastDirect = 16;
  static constexpr std::size_t kReadSize = 4096;

  HandedOverStream next_;
  boost::beast::flat_buffer held_;
  FrameScan scan_;
};

}  // namespace web

namespace boost::beast {

// The closing handshake ends the connection beneath the check.
inline void teardown(role_type role, web::FrameLengthCheck& s, error_code& ec) {
  teardown(role, s.next_layer(), ec);
}

template <class Handler>
void async_teardown(role_type role, web::FrameLengthCheck& s, Handler&& handler) {
  async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

}  // namespace boost::beast
