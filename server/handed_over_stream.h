// The stream a WebSocket session reads: the connection, with the bytes the
// HTTP reader had already taken past the upgrade request read first, so a
// page's first frames sent right behind its request are not lost.
#pragma once

#include <boost/beast/core/buffered_read_stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <utility>

namespace web {

using HandedOverStream =
    boost::beast::buffered_read_stream<boost::beast::tcp_stream, boost::beast::flat_buffer>;

}  // namespace web

namespace boost::beast {

// The closing handshake ends the connection beneath the read buffer.
template <class Next, class Buffer>
void teardown(role_type role, buffered_read_stream<Next, Buffer>& s, error_code& ec) {
  using websocket::teardown;
  teardown(role, s.next_layer(), ec);
}

template <class Next, class Buffer, class Handler>
void async_teardown(role_type role, buffered_read_stream<Next, Buffer>& s, Handler&& handler) {
  using websocket::async_teardown;
  async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

}  // namespace boost::beast
