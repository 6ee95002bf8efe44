// What a key costs the connection: however many messages it makes (the
// changed cells, the cursor, the focus, the verdict said), they reach the
// page in one write, as the kernel counts the segments the server sent; and
// the frames written beneath the WebSocket are the messages a WebSocket
// client reads, whatever their length, in order with the WebSocket's own.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/one_write_stream.h"
#include "tests/support/tcp_segments.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

TEST(ServeWrites, EveryKeyReachesThePageInOneWrite) {
  wstest::TestServer server;
  wstest::PageClient page;
  ASSERT_TRUE(page.open(server.port())) << page.ws().error();
  page.settle(50ms);
  int fd = wstest::socket_between(server.port(), page.ws().socket().local_endpoint().port());
  ASSERT_GE(fd, 0) << "the server's end of the page's connection";
  struct Key {
    const char* what;
    web::ClientMessage message;
    std::size_t least_messages;
  };
  // On the menu, then in the (x＋a)(x＋b) drill; a whole screen among them
  // for Ctrl+L and when the drill opens.
  const std::vector<Key> keys = {
      {"Tab on the menu", web::KeyMessage{web::KeyCode::Tab}, 2},
      {"Ctrl+L, the whole screen once the page has taken the last", web::KeyMessage{web::KeyCode::Redraw}, 1},
      {"Alt+A, the drill opens", web::KeyMessage{web::KeyCode::Alt, 'a'}, 2},
      {"Tab in the drill", web::KeyMessage{web::KeyCode::Tab}, 2},
      {"Shift+Tab back", web::KeyMessage{web::KeyCode::BackTab}, 2},
      {"展開 on a wrong answer", web::KeyMessage{web::KeyCode::Alt, 'c'}, 2},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.what);
    long before = wstest::data_segments_sent(fd);
    ASSERT_GE(before, 0);
    std::size_t messages = page.messages;
    ASSERT_TRUE(page.send(key.message));
    page.settle(100ms);
    EXPECT_GE(page.messages - messages, key.least_messages);
    EXPECT_EQ(wstest::data_segments_sent(fd) - before, 1);
  }
}

// Messages of every length class (7 bits, 16, 64), text and binary, in one
// write beneath the WebSocket, then one the WebSocket writes itself in its
// frames, and its close asked for while a write is on its way: a WebSocket
// client reads them all, in order.
TEST(ServeWrites, FramesWrittenBeneathAreTheMessagesTheClientReads) {
  net::io_context io;
  tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  websocket::stream<web::OneWriteStream<beast::tcp_stream>> server(io);
  websocket::stream<beast::tcp_stream> client(io);
  const std::vector<std::size_t> sizes = {0, 1, 125, 126, 65535, 65536, 70000};
  std::vector<std::string> payloads;
  for (std::size_t i = 0; i < sizes.size(); ++i) payloads.emplace_back(sizes[i], static_cast<char>('a' + i));
  const std::string large(20000, 'L');
  std::vector<web::Message> messages;
  for (std::size_t i = 0; i < sizes.size(); ++i) messages.push_back(web::Message{i % 2 == 1, payloads[i]});
  int written = 0;
  acceptor.async_accept(beast::get_lowest_layer(server).socket(), [&](boost::system::error_code ec) {
    ASSERT_FALSE(ec);
    server.async_accept([&](boost::system::error_code e) {
      ASSERT_FALSE(e);
      server.next_layer().async_write_messages(messages, [&](boost::system::error_code we, std::size_t) {
        EXPECT_FALSE(we);
        ++written;
        server.binary(true);
        server.async_write(net::buffer(large), [&](boost::system::error_code le, std::size_t) {
          EXPECT_FALSE(le);
          ++written;
          server.next_layer().async_write_messages(
              std::vector<web::Message>{{false, "last"}},
              [&](boost::system::error_code, std::size_t) { ++written; });
          // The close comes while that write is on its way, and goes after it.
          server.async_close(websocket::close_code::normal, [](boost::system::error_code) {});
        });
      });
    });
  });
  std::vector<std::pair<bool, std::string>> got;
  beast::flat_buffer buffer;
  std::function<void()> read = [&] {
    client.async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
      if (ec) return;
      got.emplace_back(client.got_text(), beast::buffers_to_string(buffer.data()));
      buffer.consume(buffer.size());
      read();
    });
  };
  beast::get_lowest_layer(client).async_connect(acceptor.local_endpoint(), [&](boost::system::error_code ec) {
    ASSERT_FALSE(ec);
    client.async_handshake("127.0.0.1", "/", [&](boost::system::error_code e) {
      ASSERT_FALSE(e);
      read();
    });
  });
  io.run_for(5s);
  EXPECT_EQ(written, 3);
  ASSERT_EQ(got.size(), sizes.size() + 2);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(got[i].first, i % 2 == 1);
    EXPECT_EQ(got[i].second, payloads[i]);
  }
  EXPECT_EQ(got[sizes.size()].second, large);
  EXPECT_EQ(got[sizes.size() + 1], std::make_pair(false, std::string("last")));
  EXPECT_EQ(client.reason().code, websocket::close_code::normal);
}

}  // namespace
