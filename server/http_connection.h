// A connection still talking HTTP: the embedded page and its files, the
// record for a teacher's page, and the checks of an upgrade to a pupil's or
// a teacher's WebSocket, which then takes the connection over.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

#include "server/http_pages.h"
#include "server/server_state.h"

namespace web {

// Bytes of a request's head (line and header fields); requests have no body but
// the practice page's upload (server/practice_upload.h).
inline constexpr std::uint32_t kMaxRequestHead = 8192;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<Server::Impl> server, boost::asio::ip::tcp::socket socket,
                 boost::asio::ip::address from);

  // Called under the server's mutex.
  void enlist();
  void run();
  boost::asio::any_io_executor executor() { return stream_.get_executor(); }
  const boost::asio::ip::address& from() const { return from_; }
  void close();

  // Under the server's mutex: where it is in the server's list, and whether
  // it was chosen to make room for a newcomer.
  std::list<HttpConnection*>::iterator place;
  bool shed = false;

 private:
  void read_request();
  void on_header(boost::system::error_code ec);
  void on_read(boost::system::error_code ec);
  // The practice page's upload, its body read with a limit of its own.
  void read_practice(std::string class_code);
  void on_practice(boost::system::error_code ec, const std::string& class_code);
  // A request that does not parse is answered when a status says why; a
  // connection that ended or ran out of time is only closed.
  void refuse_unreadable(boost::system::error_code ec);
  void download_records(Request req, std::string query, std::string class_code);
  void download_history(Request req, std::string query, std::string class_code);
  // Builds the answer on the records' thread when there is one (it may take
  // a while), else here, and sends it from this connection's executor.
  void answer_off_thread(std::function<Response()> build);
  // A request line that is well formed but for its version ("HTTP/2.0"),
  // rather than one that ends in a bare LF or has none at all.
  bool names_other_version() const;
  void upgrade(const Request& req);
  void respond(Response res);
  void done();

  std::shared_ptr<Server::Impl> server_;
  boost::beast::tcp_stream stream_;
  boost::asio::ip::address from_;
  boost::beast::flat_buffer buffer_{kMaxRequestHead};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::request_parser<http::string_body>> practice_parser_;
  bool done_ = false;
};

}  // namespace web
