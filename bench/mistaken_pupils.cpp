/*
 * Forks the server binary on a free loopback port and lets many websocket clients do a drill
 * against it, then compares what they sent with the SQLite file it wrote. All clients share one
 * io_context, run by the calling thread alone, so their state needs no locks. Each client applies
 * the server's messages to its own grid, reads the problem there, picks a way of answering and
 * queues the keys, which a timer sends one message at a time. The file is read once the server has
 * exited, and the result is 0 when the two counts agree and no client failed.
 */
#include "bench/mistaken_pupils.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "record/record_csv.h"
#include "record/record_sql.h"
#include "session/protocol.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"

namespace load {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

// How a pupil answers a problem (x＋r1)(x＋r2), and how often, out of 100.
enum class Way { kRight, kSignsReversed, kOneSign, kOtherPair, kSumProductSwapped, kSlip, kBlank };
struct WayOf {
  Way way;
  int weight;
  const char* what;
};
// The weights add up to 100 here, but pick_way sums them itself, so a changed weight shifts the
// shares without any other edit.
constexpr WayOf kWays[] = {
    {Way::kRight, 30, "right"},
    {Way::kSignsReversed, 15, "both signs reversed"},
    {Way::kOneSign, 20, "one sign wrong"},
    {Way::kOtherPair, 10, "another factor pair of the constant"},
    {Way::kSumProductSwapped, 5, "sum and product swapped"},
    {Way::kSlip, 15, "a slip: one constant one further from zero"},
    {Way::kBlank, 5, "the second constant left empty"},
};

// The two constants a pupil types for (x＋r1)(x＋r2), the second empty for
// nothing; a way that this problem does not allow becomes a slip.
std::pair<int, std::optional<int>> constants_for(Way& way, int r1, int r2, std::mt19937& random) {
  const int sum = r1 + r2, product = r1 * r2;
  // The way is passed by reference: when it turns into a slip here, plan() tallies the slip and
  // not the way first drawn.
  if (way == Way::kOtherPair) {
    std::vector<std::pair<int, int>> pairs;
    // The test p <= product / p takes each pair once, and comparing absolute sums drops the right
    // pair and its sign-reversed twin. For 2 and 3 (product 6, sum 5) this leaves (-6, -1) and (1,
    // 6). A product of 0 gives no pair at all.
    for (int p = -std::abs(product); p <= std::abs(product); ++p)
      if (p != 0 && product % p == 0 && p <= product / p && std::abs(p + product / p) != std::abs(sum))
        pairs.push_back({p, product / p});
    if (!pairs.empty()) return pairs[random() % pairs.size()];
    way = Way::kSlip;
  }
  if (way == Way::kSumProductSwapped) {
    // p + q = the constant, p·q = the x coefficient.
    const int disc = product * product - 4 * sum;
    // The rounded root counts only if its square gives disc back exactly, and -1 stands for a
    // negative disc. For 2 and 3, disc is 36 - 20 = 16 and the root 4, which gives 5 and 1: their
    // sum is 6 and their product 5. For 1 and 2, disc is -8, so the answer becomes a slip.
    const int root = disc >= 0 ? static_cast<int>(std::lround(std::sqrt(disc))) : -1;
    if (root >= 0 && root * root == disc && (product + root) % 2 == 0)
      return {(product + root) / 2, (product - root) / 2};
    way = Way::kSlip;
  }
  switch (way) {
    case Way::kSignsReversed:
      return {-r1, -r2};
    case Way::kOneSign:
      return random() % 2 ? std::pair<int, std::optional<int>>{-r1, r2}
                          : std::pair<int, std::optional<int>>{r1, -r2};
    case Way::kSlip:
      // Away from zero means 3 becomes 4 and -3 becomes -4; 0 counts as positive and becomes 1.
      return {r1, r2 + (r2 >= 0 ? 1 : -1)};
    case Way::kBlank:
      return {r1, std::nullopt};
    // Only a right answer gets here, since the two ways handled above have either returned or
    // become a slip.
    default:
      return {r1, r2};
  }
}

Way pick_way(std::mt19937& random) {
  int total = 0;
  for (const WayOf& w : kWays) total += w.weight;
  // The draw is walked down through the weights. With 50, taking off 30 and then 15 leaves 5,
  // which is below the 20 of kOneSign, so that way is chosen.
  int at = static_cast<int>(random() % static_cast<unsigned>(total));
  for (const WayOf& w : kWays) {
    if (at < w.weight) return w.way;
    at -= w.weight;
  }
  return Way::kRight;
}

// Must be owned by a shared_ptr, because each pending handler holds one to keep the pupil alive
// until it has run. The order is open(), then type() once the first screen is there, then close().
class Pupil : public std::enable_shared_from_this<Pupil> {
 public:
  Pupil(net::io_context& io, int port, unsigned seed) : ws_(io), timer_(io), port_(port), random_(seed) {}

  // Calls done(false) if the connection or the handshake fails, and done(true) only when the first
  // screen message has arrived, not already at the handshake.
  void open(const std::string& from, std::function<void(bool)> done) {
    opened_ = std::move(done);
    tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
    error_code ignored;
    // The socket is opened by hand so that it can be bound to the pupil's own source address
    // before connecting; port 0 leaves the choice of port to the system.
    socket.open(tcp::v4(), ignored);
    socket.bind(tcp::endpoint(net::ip::make_address(from), 0), ignored);
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
        [self = shared_from_this()](error_code ec) {
          if (ec) return self->opened_(false);
          std::string host = "127.0.0.1:" + std::to_string(self->port_);
          self->ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
            req.set(beast::http::field::origin, "http://" + host);
            req.set(beast::http::field::sec_websocket_protocol, web::kSubprotocol);
          }));
          self->ws_.binary(true);
          self->ws_.async_handshake(host, "/ws", [self](error_code e) {
            if (e) return self->opened_(false);
            self->read();
          });
        });
  }

  // One key every `period` for `ticks` periods, after `phase`.
  void type(int ticks, std::chrono::microseconds period, std::chrono::microseconds phase) {
    ticks_ = ticks;
    period_ = period;
    timer_.expires_after(phase);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->tick();
    });
  }

  bool failed() const { return failed_; }
  bool done() const { return ticks_ <= 0; }
  const std::map<Way, int>& made() const { return made_; }
  int expansions_sent() const { return expansions_sent_; }
  void close() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) {
        // An error after the last tick is the expected end, such as the one close() brings about;
        // while keys are still due it counts as a failure.
        self->failed_ = !self->done();
        return;
      }
      web::ServerMessage m = web::decode_server(beast::buffers_to_string(self->buffer_.data()));
      // async_read appends to the buffer, so the message just decoded has to be removed before the
      // next read.
      self->buffer_.consume(self->buffer_.size());
      self->grid_.apply(m);
      if (std::holds_alternative<web::ScreenMessage>(m) && self->opened_) {
        // Moved out and cleared before the call, so that later screen messages do not report the
        // opening again.
        auto done = std::move(self->opened_);
        self->opened_ = nullptr;
        done(true);
      }
      self->read();
    });
  }

  // The next key of the answer under way, or the keys of an answer to the
  // problem on screen once a new one is there; until then nothing.
  void tick() {
    if (ticks_-- <= 0 || failed_) return;
    if (pending_.empty()) plan();
    if (!pending_.empty()) {
      auto [bytes, expand] = std::move(pending_.front());
      pending_.pop_front();
      expansions_sent_ += expand;
      sending_.push_back(std::move(bytes));
      // A websocket stream allows one write at a time. A write starts here only if none is under
      // way; otherwise the completion handler goes on with the queue. The front string stays
      // queued until its write ends, because the buffer points into it.
      if (sending_.size() == 1) write();
    }
    // Counted from the last expiry and not from now, so delays in handling do not add up and lower
    // the key rate.
    timer_.expires_at(timer_.expiry() + period_);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->tick();
    });
  }
  void write() {
    ws_.async_write(net::buffer(sending_.front()), [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) {
        self->failed_ = true;
        return;
      }
      self->sending_.pop_front();
      if (!self->sending_.empty()) self->write();
    });
  }
  void queue(const std::string& keys) {
    std::vector<web::ClientMessage> messages = e2e::messages_of(e2e::events_of(keys));
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const auto* key = std::get_if<web::KeyMessage>(&messages[i]);
      // Alt+C is the 展開 key; the flag travels with the message so that tick() counts it when it is
      // sent, not when it is planned.
      const bool expand = key && key->code == web::KeyCode::Alt && key->alt == 'c';
      pending_.push_back({web::encode_client(messages[i]), expand});
    }
  }
  void plan() {
    if (!started_) {
      started_ = true;
      return queue(e2e::alt('a'));  // the menu opens the drill
    }
    std::string row = grid_.row_text(e2e::kProblemRow);
    // Nothing is queued in this case, so the next tick simply looks at the row again.
    if (row == answered_row_) return;  // 出題's new problem is still on its way
    std::optional<e2e::Quadratic> p = e2e::read_problem_row(row);
    std::optional<std::pair<int, int>> roots;
    if (p && p->a == 1) roots = e2e::factor_constants(p->b, p->c);
    answered_row_ = row;
    // A row that cannot be read, a leading coefficient other than 1 or a missing factorization is
    // passed over by asking for another problem.
    if (!roots) return queue(e2e::alt('a'));
    Way way = pick_way(random_);
    auto [c1, c2] = constants_for(way, roots->first, roots->second, random_);
    ++made_[way];
    e2e::AnswerKeys keys;
    // An empty second constant still gets a sign, the one for 0; only its number is passed over.
    keys.sign(c1).number(c1).sign(c2.value_or(0));
    if (c2)
      keys.number(*c2);
    else
      keys.pass();
    // A right answer's 正解です。 is closed with Enter before the next 出題.
    queue(keys.then_expand() + (way == Way::kRight ? "\r" : "") + e2e::alt('a'));
  }

  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer timer_;
  int port_;
  std::mt19937 random_;
  beast::flat_buffer buffer_;
  std::function<void(bool)> opened_;
  web::WireGrid grid_;
  std::deque<std::pair<std::string, bool>> pending_;  // a message and whether it is 展開
  std::deque<std::string> sending_;
  std::string answered_row_;
  std::map<Way, int> made_;
  int ticks_ = 0, expansions_sent_ = 0;
  std::chrono::microseconds period_{};
  bool started_ = false, failed_ = false;
};

// Binding to port 0 makes the system choose a port, and the acceptor closes on return so that the
// server can take it.
int free_port() {
  net::io_context io;
  tcp::acceptor a(io, {net::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

// What the record kept: rows, and the wrong ones by mistake id.
struct Kept {
  // Rows stay at -1 if the record cannot be opened, which keeps that apart from an empty record
  // and can never equal the number of expansions sent.
  long rows = -1, right = 0;
  std::map<std::string, long> mistakes;
};
Kept read_record(const std::string& file) {
  Kept k;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    web::sql::Statement s(db,
                          "SELECT correct, coalesce(mistake, ''), count(*) FROM expansions GROUP BY 1, 2");
    k.rows = 0;
    while (s.ok() && s.step() == SQLITE_ROW) {
      k.rows += s.integer(2);
      if (s.integer(0) != 0)
        k.right += s.integer(2);
      else
        k.mistakes[s.text(1)] += s.integer(2);
    }
  }
  sqlite3_close(db);
  return k;
}

}  // namespace

int run_mistaken_pupils(const MistakesRun& run) {
  std::string dir = (std::filesystem::temp_directory_path() / "solnika-mistakes-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 2;
  const std::string file = dir + "/record.db";
  const int port = free_port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string max_sessions = std::to_string(run.sessions + 10),
                    max_events = std::to_string(run.rate * 4);
  pid_t server = fork();
  if (server == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(run.binary.c_str(), run.binary.c_str(), "--serve", address.c_str(), "--mute", "--max-sessions",
          max_sessions.c_str(), "--max-events", max_events.c_str(), "--records", file.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit leaves the parent's exit handlers and copied stdio
    // buffers alone.
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  net::io_context io(1);
  std::vector<std::shared_ptr<Pupil>> pupils;
  int opened = 0, refused = 0;
  for (int i = 0; i < run.sessions; ++i) {
    pupils.push_back(std::make_shared<Pupil>(io, port, run.seed + static_cast<unsigned>(i)));
    std::string from = "127.0." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
    pupils.back()->open(from, [&](bool ok) { ok ? ++opened : ++refused; });
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (opened + refused < run.sessions && std::chrono::steady_clock::now() < deadline)
    io.run_for(std::chrono::milliseconds(50));
  std::mt19937 random(run.seed);
  const auto period = std::chrono::microseconds(1000000 / run.rate);
  // A random phase within one period spreads the pupils out so that they do not all type at the
  // same instant. At 5 keys a second the period is 200000 µs.
  for (auto& p : pupils)
    p->type(run.rate * run.seconds, period, std::chrono::microseconds(random() % period.count()));
  io.run_for(std::chrono::seconds(run.seconds) + period + std::chrono::seconds(2));
  for (auto& p : pupils) p->close();
  // Lets the handlers cancelled by the closing run and release their pupils.
  io.run_for(std::chrono::milliseconds(200));
  kill(server, SIGTERM);
  int status = 0;
  // The record is read only after the server has ended, so it can no longer change while being
  // counted.
  waitpid(server, &status, 0);
  const Kept kept = read_record(file);
  std::filesystem::remove_all(dir);

  std::map<Way, long> made;
  long expansions = 0, failed = 0;
  for (auto& p : pupils) {
    for (const auto& [way, n] : p->made()) made[way] += n;
    expansions += p->expansions_sent();
    failed += p->failed();
  }
  std::printf("mistaken pupils: %d of %d opened, %d keys/s each for %d s; 展開 sent %ld, rows kept %ld\n",
              opened, run.sessions, run.rate, run.seconds, expansions, kept.rows);
  std::printf("answers begun, by the way the pupil answered:\n");
  for (const WayOf& w : kWays) std::printf("  %-45s %ld\n", w.what, made[w.way]);
  long wrong = 0, other = 0;
  for (const auto& [id, n] : kept.mistakes) {
    wrong += n;
    if (id == "other") other += n;
  }
  std::printf("record: %ld right, %ld wrong; the wrong ones by the pattern the server named:\n", kept.right,
              wrong);
  for (const auto& [id, n] : kept.mistakes)
    std::printf("  %-24s %-20s %ld\n", id.c_str(), web::mistake_name(id).c_str(), n);
  std::printf("named: %ld of %ld wrong answers (%.1f %%), その他 %ld\n", wrong - other, wrong,
              wrong ? 100.0 * static_cast<double>(wrong - other) / static_cast<double>(wrong) : 0.0, other);
  return failed == 0 && opened == run.sessions && kept.rows == expansions ? 0 : 1;
}

}  // namespace load
