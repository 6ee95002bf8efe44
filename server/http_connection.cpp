/*
 * Reads HTTP requests from one connection and answers them one after another until it closes or
 * becomes a WebSocket session. Each read's handler starts the next step: the head is judged first,
 * then the request is finished either without a body or as a practice upload, and checked before
 * it is answered. Slow answers are built through the records' worker and come back to the
 * connection's executor to be sent. The handlers hold a shared pointer to the connection, which
 * keeps it alive while work is pending. It must be enlisted before it runs, since reading moves
 * its place in the server's list.
 */
#include "server/http_connection.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cctype>
#include <limits>
#include <string_view>

#include "runtime/clock_random.h"
#include "runtime/journal.h"
#include "server/class_address.h"
#include "server/class_path.h"
#include "server/history_response.h"
#include "server/limits.h"
#include "server/origin.h"
#include "server/practice_response.h"
#include "server/practice_upload.h"
#include "server/pupil_socket.h"
#include "server/records_response.h"
#include "server/records_worker.h"
#include "server/socket_opening.h"
#include "server/teacher_socket.h"
#include "teacher/teacher_protocol.h"

namespace web {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using http::field;
using http::status;

namespace {

// Compares whole tokens, with case: "chat, solnika.v1" offers "solnika.v1", while "solnika.v10"
// does not. An absent header arrives as an empty view and offers nothing.
bool offers_subprotocol(std::string_view s, std::string_view wanted) {
  // A comma-separated list of tokens.
  while (!s.empty()) {
    std::size_t comma = s.find(',');
    std::string_view token = s.substr(0, comma);
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    if (token == wanted) return true;
    // The last token has no comma after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return false;
}

// Sixteen bytes in base64: 22 characters and "==".
bool valid_websocket_key(std::string_view k) {
  // The length is tested first because substr(22) throws on a view shorter than 22 characters.
  if (k.size() != 24 || k.substr(22) != "==") return false;
  for (char c : k.substr(0, 22))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
  return true;
}

// A missing field gives an empty view. The view points into `req`, so it must not be used after
// the request is gone.
std::string_view field_value(const Request& req, field f) {
  auto it = req.find(f);
  return it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
}

}  // namespace

HttpConnection::HttpConnection(std::shared_ptr<Server::Impl> server, tcp::socket socket,
                               net::ip::address from)
    : server_(std::move(server)), stream_(std::move(socket)), from_(from) {}

void HttpConnection::enlist() {
  Server::Impl& s = *server_;
  // The iterator to its own entry is kept, so the connection can be found in the list again
  // without a search.
  place = s.connections.insert(s.connections.end(), this);
  ++s.per_address[from_];
  ++s.connection_count;
}

void HttpConnection::run() {
  // Posted, so reading starts on the stream's executor and not inside the caller. shared_from_this
  // needs a shared pointer that already owns the object, which is why this cannot be done in the
  // constructor.
  net::post(stream_.get_executor(), [self = shared_from_this()] { self->read_request(); });
}

void HttpConnection::close() {
  // Shed after it had already gone on as a session, or closed: nothing to do.
  if (done_) return;
  // The shutdown fails when the peer is already gone, which changes nothing here. Closing the
  // stream cancels a pending read or write; its handler then comes back with an error, calls
  // close() again and returns at done_.
  error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.close();
  done();
}

void HttpConnection::read_request() {
  // A request begun anew is the newest unfinished one.
  server_->moved_to_back(this);
  // A parser serves a single message, so each request on a kept connection gets a new one. buffer_
  // is left as it is, since it may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(kMaxRequestHead);
  // The body's length is looked at once the head is read (on_header);
  // no limit here (boost::none compares as below every length).
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  // One deadline for head and body together: the later reads of the same request do not set it
  // anew, so a client sending byte by byte cannot stretch it.
  stream_.expires_after(server_->config.limits.handshake_timeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](error_code ec, std::size_t) { self->on_header(ec); });
}

// Only the practice page's upload has a body: any other request is read
// to its end with none allowed.
void HttpConnection::on_header(error_code ec) {
  if (ec) return refuse_unreadable(ec);
  const auto& head = parser_->get();
  std::string_view target(head.target().data(), head.target().size());
  ClassPath where = split_class_path(target.substr(0, target.find('?')));
  // A chunked request counts as having a body, since its length is not known yet; "Content-Length:
  // 0" counts as having none.
  bool body = parser_->chunked() || parser_->content_length().value_or(0) > 0;
  if (where.kind == ClassPath::Kind::Found && where.rest == "/practice/answers" &&
      head.method() == http::verb::post && !websocket::is_upgrade(head)) {
    // A declared length that is too large is refused before the body is read. A chunked upload has
    // no length and passes as 0 here; the parser's own limit stops it in read_practice.
    if (parser_->content_length().value_or(0) > kMaxPracticeBody)
      return respond(refusal(11, status::payload_too_large, "upload too large"));
    return read_practice(where.code);
  }
  if (body) return respond(refusal(11, status::bad_request, "requests here have no body"));
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
}

void HttpConnection::read_practice(std::string class_code) {
  // The new parser takes over the head already read and goes on with a body kept as a string. This
  // works only while no part of the body has been parsed, so it has to follow directly on
  // async_read_header.
  practice_parser_.emplace(std::move(*parser_));
  // Replaces the unlimited length set in read_request.
  practice_parser_->body_limit(kMaxPracticeBody);
  http::async_read(stream_, buffer_, *practice_parser_,
                   [self = shared_from_this(), class_code = std::move(class_code)](
                       error_code ec, std::size_t) { self->on_practice(ec, class_code); });
}

void HttpConnection::on_practice(error_code ec, const std::string& class_code) {
  // Must come before refuse_unreadable, which would answer the same error as a request that may
  // not have a body.
  if (ec == http::error::body_limit)
    return respond(refusal(11, status::payload_too_large, "upload too large"));
  if (ec) return refuse_unreadable(ec);
  PracticeRequest req = practice_parser_->release();
  practice_parser_.reset();
  if (req.version() != 10 && req.version() != 11)
    return respond(refusal(11, status::http_version_not_supported, "HTTP/1.1 only"));
  // Neither a missing nor a repeated Host passes, so the name checked below is the request's only
  // one.
  if (req.count(field::host) != 1)
    return respond(refusal(req.version(), status::bad_request, "one Host header needed"));
  std::string_view host(req[field::host].data(), req[field::host].size());
  if (!server_->hosts.allows(host)) {
    server_->refused(Refusal::kHost, from_, host);
    return respond(refusal(req.version(), status::misdirected_request,
                           "not a name of this server (solnika --serve --allow-host NAME adds one)"));
  }
  // Only the server's own page sends answers here.
  std::string_view origin(req[field::origin].data(), req[field::origin].size());
  if (!origin_matches_host(origin, host)) {
    server_->refused(Refusal::kOrigin, from_, origin);
    return respond(refusal(req.version(), status::forbidden, "origin does not match host"));
  }
  // A join code is a secret: uploads from one address are as few a second
  // as a person's tablet ever sends, so that codes are not found by trying.
  {
    // The lock ends with this block: answer_off_thread takes the same mutex, and locking it twice
    // on one thread would deadlock.
    std::lock_guard<std::mutex> lock(server_->mutex);
    auto now = RateLimit::Clock::now();
    // try_emplace leaves an address's existing rate as it is, so further uploads draw on what is
    // left of it; a new address starts with a fresh one.
    auto it = server_->upload_rates.try_emplace(from_, kUploadsPerSecond, kUploadBurst, now).first;
    if (!it->second.take(now))
      return respond(refusal(req.version(), status::too_many_requests, "too many uploads"));
  }
  // What the build needs is captured, not reached through the connection, since it may run on
  // another thread. The time is read when the answer is built, from the configured clock if there
  // is one, else from the system's.
  answer_off_thread([req = std::move(req), class_code, lists = server_->lists,
                     keep = server_->config.keep_practice, clock = server_->config.clock] {
    return practice_response(req, class_code, *lists, keep,
                             clock ? clock->unix_ms() : rt::SystemClock().unix_ms());
  });
}

void HttpConnection::on_read(error_code ec) {
  if (ec) return refuse_unreadable(ec);
  Request req = parser_->release();
  if (req.version() != 10 && req.version() != 11)
    return respond(refusal(11, status::http_version_not_supported, "HTTP/1.1 only"));
  if (req.count(field::host) != 1)
    return respond(refusal(req, status::bad_request, "one Host header needed"));
  // Checked before the upgrade branch, so a WebSocket handshake under a foreign name is refused
  // like a page request.
  if (!server_->hosts.allows(field_value(req, field::host))) {
    server_->refused(Refusal::kHost, from_, field_value(req, field::host));
    return respond(refusal(req, status::misdirected_request,
                           "not a name of this server (solnika --serve --allow-host NAME adds one)"));
  }
  if (websocket::is_upgrade(req)) return upgrade(req);
  std::string_view target(req.target().data(), req.target().size());
  std::size_t question = target.find('?');
  ClassPath where = split_class_path(target.substr(0, question));
  // The query is copied without its '?' because the answer may be built after this handler has
  // returned; a target without '?' gives an empty one.
  if (where.kind == ClassPath::Kind::Found && where.rest == "/teacher/records.csv")
    return download_records(
        std::move(req),
        std::string(question == std::string_view::npos ? std::string_view() : target.substr(question + 1)),
        where.code);
  if (where.kind == ClassPath::Kind::Found && where.rest == "/class.json")
    return respond(title_response(req, server_->roster->title(where.code)));
  if (where.kind == ClassPath::Kind::Found && where.rest == "/teacher/history.json")
    return download_history(
        std::move(req),
        std::string(question == std::string_view::npos ? std::string_view() : target.substr(question + 1)),
        where.code);
  respond(answer(req));
}

// The record is built on the records' thread, and answered here once built.
void HttpConnection::download_records(Request req, std::string query, std::string class_code) {
  answer_off_thread([req = std::move(req), query = std::move(query), class_code = std::move(class_code),
                     key = server_->key, write = server_->config.write_records] {
    return records_response(req, query, class_code, key, write);
  });
}

void HttpConnection::download_history(Request req, std::string query, std::string class_code) {
  answer_off_thread([req = std::move(req), query = std::move(query), class_code = std::move(class_code),
                     key = server_->key, write = server_->config.write_history] {
    return history_response(req, query, class_code, key, write);
  });
}

namespace {

// A record that cannot be read now (changed under the server, removed, a
// disk's fault) fails the teacher's download, not the server.
Response built_or_refused(const std::function<Response()>& build) {
  // The exception must not leave the records' thread's job. Its text goes to the journal, and the
  // client is told no more than the general reason.
  try {
    return build();
  } catch (const std::exception& e) {
    rt::write_line(stderr, rt::Priority::kError, std::string("solnika: ") + e.what());
    return refusal(11, http::status::internal_server_error, "the record could not be read");
  }
}

}  // namespace

void HttpConnection::answer_off_thread(std::function<Response()> build) {
  // The connection's hold goes back with the answer: it is never let go
  // last on the records' thread.
  auto job = [self = shared_from_this(), build]() mutable {
    Response res = built_or_refused(build);
    // Taken before the post: the lambda below moves `self` away, and the order in which a call's
    // arguments are evaluated is not fixed.
    net::any_io_executor on = self->executor();
    net::post(on,
              [self = std::move(self), res = std::move(res)]() mutable { self->respond(std::move(res)); });
  };
  {
    // The worker is tested and used under one lock, so it cannot be taken away in between by code
    // that holds the mutex. Without a worker, the lock is released before the answer is built
    // here.
    std::lock_guard<std::mutex> lock(server_->mutex);
    if (server_->records_worker) return server_->records_worker->post(std::move(job));
  }
  // No record kept, or the server gone: nothing that takes long.
  respond(built_or_refused(build));
}

void HttpConnection::refuse_unreadable(error_code ec) {
  // Errors outside the HTTP parser's category, such as a timeout or a reset, come from the
  // connection itself. The two parser errors named here mean the peer stopped sending, between
  // requests or in the middle of one.
  if (ec.category() != http::make_error_code(http::error::bad_target).category() ||
      ec == http::error::end_of_stream || ec == http::error::partial_message)
    return close();
  if (ec == http::error::header_limit)
    return respond(refusal(11, status::request_header_fields_too_large, "request head too large"));
  // The parser reports bad_version for other malformed lines too, so the line itself decides
  // between 505 and the general 400 below.
  if (ec == http::error::bad_version && names_other_version())
    return respond(refusal(11, status::http_version_not_supported, "HTTP/1.1 only"));
  if (ec == http::error::body_limit)
    return respond(refusal(11, status::bad_request, "requests here have no body"));
  respond(refusal(11, status::bad_request, "malformed request"));
}

bool HttpConnection::names_other_version() const {
  auto data = buffer_.data();
  std::string_view text(static_cast<const char*>(data.data()), data.size());
  std::string_view line = text.substr(0, text.find("\r\n"));
  // Equal sizes mean that no CRLF was found and the line is incomplete.
  if (line.size() == text.size() || line.find('\n') != std::string_view::npos) return false;
  std::size_t space = line.rfind(' ');
  // Two different spaces are needed, with "HTTP/" after the last. "GET / HTTP/2.0" has them at 3
  // and 5 and passes; "GET HTTP/2.0" has the one at 3, which is both first and last, and fails.
  return space != std::string_view::npos && line.substr(space + 1, 5) == "HTTP/" && line.find(' ') < space;
}

void HttpConnection::upgrade(const Request& req) {
  Server::Impl& s = *server_;
  ClassPath where = split_class_path(std::string_view(req.target().data(), req.target().size()));
  bool pupil = where.kind == ClassPath::Kind::Found && where.rest == "/ws";
  bool teacher = where.kind == ClassPath::Kind::Found && where.rest == "/teacher/ws";
  if (!pupil && !teacher) return respond(refusal(req, status::not_found, "not found"));
  // A browser lets any site's page open a WebSocket to any host, and sends that page's origin
  // along; this comparison keeps other sites' pages out.
  if (!origin_matches_host(field_value(req, field::origin), field_value(req, field::host))) {
    s.refused(Refusal::kOrigin, from_, field_value(req, field::origin));
    return respond(refusal(req, status::forbidden, "origin does not match host"));
  }
  if (field_value(req, field::sec_websocket_version) != "13") {
    // The header tells the client which version to try instead.
    Response res = refusal(req, status::upgrade_required, "WebSocket version 13 only");
    res.set(field::sec_websocket_version, "13");
    return respond(std::move(res));
  }
  if (req.version() != 11 || !valid_websocket_key(field_value(req, field::sec_websocket_key)))
    return respond(refusal(req, status::bad_request, "malformed WebSocket handshake"));
  if (!offers_subprotocol(field_value(req, field::sec_websocket_protocol),
                          teacher ? kTeacherSubprotocol : kSubprotocol))
    return respond(
        refusal(req, status::bad_request,
                teacher ? "subprotocol solnika-teacher.1 required" : "subprotocol solnika.v1 required"));
  if (s.stopping) return respond(refusal(req, status::service_unavailable, "server stopping"));
  // Counting and testing are one atomic step, so two handshakes cannot both take the last place.
  // With a maximum of 30 and 30 open, fetch_add returns 30 and the attempt is counted back; with
  // 29 open it returns 29 and the place stays taken.
  if (s.session_count.fetch_add(1) >= static_cast<std::size_t>(s.config.limits.max_sessions)) {
    --s.session_count;
    s.refused(Refusal::kFull, from_, {}, s.config.limits.max_sessions);
    return respond(refusal(req, status::service_unavailable, "server full"));
  }
  // Frames the page sent right behind its request are already in our
  // buffer: the session reads them first.
  HandedOverStream handed(std::move(stream_));
  // stream_ has been moved from, so from here on nothing may be answered through respond().
  auto early = buffer_.data();
  handed.buffer().commit(net::buffer_copy(handed.buffer().prepare(early.size()), early));
  std::shared_ptr<SocketSession> session;
  if (teacher)
    session =
        std::make_shared<TeacherSocket>(server_, where.code, std::string(field_value(req, field::origin)));
  else
    session = std::make_shared<PupilSocket>(server_, where.code);
  // Leaves the server's list of HTTP connections before the session opens. With done_ set, a later
  // close() returns without touching the stream that was given away.
  done();
  session->open(Upgrade{std::move(handed), req});
}

void HttpConnection::respond(Response res) {
  // async_write keeps a reference to the message, so the handler shares ownership of it until the
  // write has ended.
  auto shared = std::make_shared<Response>(std::move(res));
  // Writing gets a deadline of its own; the one from reading may be nearly used up after a slow
  // build.
  stream_.expires_after(server_->config.limits.handshake_timeout);
  http::async_write(stream_, *shared, [self = shared_from_this(), shared](error_code ec, std::size_t) {
    // Closes as well when the response itself rules out keep-alive, and lets no new request begin
    // while the server is stopping.
    if (ec || !shared->keep_alive() || self->server_->stopping) return self->close();
    self->read_request();
  });
}

void HttpConnection::done() {
  // Reached from both close() and upgrade(); the flag makes sure the server is told once.
  if (done_) return;
  done_ = true;
  server_->closed(this);
}

}  // namespace web
