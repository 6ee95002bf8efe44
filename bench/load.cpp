// Load on loopback: starts `solnika --serve` on a free port, opens N
// sessions (1000), has each type K keys a second (5) for S seconds (60),
// then leaves them idle, and reports
//   - the time from a key sent to its changed cells received (p50, p99),
//   - the server's memory per open session,
//   - the server's CPU per key, beside the CPU per key of the same keys in a
//     headless run time in this process (the reference; their ratio),
//   - the server's CPU and wake-ups (context switches) while all sessions idle,
//   - whether any session ever got a message its own keys did not cause,
//   - with --teachers T, T teachers' pages watching the class all along
//     (the first also a pupil's live screen): the most tile updates one
//     tile got in one second, and what their messages cost,
//   - with --expand-every N, the sessions in the (x＋a)(x＋b) drill instead of
//     the menu: their first key Alt+A opens it, then every Nth key is 展開
//     (Alt+C) on the empty answer, the others Tab; each 展開 is judged (the
//     low tone, no message box, so the Tabs go on as before),
//   - with --records, the server keeping every 展開 in a fresh SQLite file
//     of a scratch folder: the rows kept beside the 展開 answered (each
//     session asks for a resume key as the page does, so its drill's state
//     is kept there too),
//   - with --floor FLOOR, the same load on the floor program
//     (bench/floor_server.cpp) first, told the sizes of the program's answers
//     to the same keys, and each figure of the program as a ratio to the
//     floor's; with --markdown FILE too, the pair as a section of FILE,
//   - with --records --postgres, the record in a fresh database of a
//     PostgreSQL server of its own (tests/support/postgres_server.h) instead,
//   - with --processes 2, two server processes behind an nginx of its own
//     (tests/support/nginx_server.h) with the shipped configuration, the
//     sessions spread over classes that nginx routes half to each; the
//     CPU, memory and wake-ups are both processes' summed, and with
//     --records without --postgres each process keeps its own SQLite file,
//   - with --records and --fill-rows N, the record holding N answers
//     before the lesson begins; with --download too, a teacher downloads
//     the whole record (all of it as CSV) a third into the typing: how long
//     it took and its bytes,
//   - where perf can count the server's system calls, its writes, reads and
//     waits per key.
// With --mistakes, none of that: the sessions are pupils answering the
// (x＋a)(x＋b) drill rightly or with the mistakes pupils make, key by key,
// and the record says which share of the wrong answers the server named by
// a pattern (bench/mistaken_pupils.h).
// Bounded in count and time, loopback only; it stops by itself. The
// sessions come from many loopback addresses (127.0.x.y), as pupils come
// from many machines. --threads goes to the server.
//   solnika_load SOLNIKA [--sessions N] [--rate K] [--seconds S] [--idle S] [--threads T] [--teachers T]
//                [--expand-every N] [--records [--postgres] [--fill-rows N] [--download]] [--processes 2]
//                [--floor FLOOR [--markdown FILE]]
//   solnika_load SOLNIKA --mistakes [--sessions N] [--rate K] [--seconds S]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/headless.h"
#include "bench/mistaken_pupils.h"
#include "forms/registry.h"
#include "record/record_sql.h"
#include "record/record_store.h"
#include "session/protocol.h"
#include "session/web_session.h"
#include "tests/support/nginx_server.h"
#include "tests/support/postgres_server.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using error_code = boost::system::error_code;

namespace {

struct Settings {
  std::string binary;
  int sessions = 1000;
  int rate = 5;
  int seconds = 60;
  int idle = 10;
  int threads = 1;
  int teachers = 0;
  int expand_every = 0;  // 0: Tabs on the menu
  bool records = false;
  bool postgres = false;  // the record in PostgreSQL
  std::string floor;      // the floor program, run first under the same load
  std::string markdown;   // the file whose section the pair is written to
  int fill_rows = 0;      // answers in the record before the lesson
  bool download = false;  // a teacher downloads the record during it
  bool mistakes = false;
  int processes = 1;  // 2: two servers behind nginx
};

// What is served: the program, or the floor answering with its sizes.
enum class Subject { Solnika, Floor };

// What a session types, key by key: on the menu only Tabs; in the drill
// first Alt+A (on the menu it opens the (x＋a)(x＋b) drill), then every Nth
// key 展開.
enum class Press { Tab, Open, Expand };
Press press_at(int expand_every, int i) {
  if (expand_every <= 0) return Press::Tab;
  if (i == 0) return Press::Open;
  return i % expand_every == 0 ? Press::Expand : Press::Tab;
}
web::KeyMessage message_of(Press p) {
  if (p == Press::Open) return web::KeyMessage{web::KeyCode::Alt, 'a'};
  if (p == Press::Expand) return web::KeyMessage{web::KeyCode::Alt, 'c'};
  return web::KeyMessage{web::KeyCode::Tab};
}
// The same key as the server's session dispatches it.
void dispatch(rt::Runtime& rt, Press p) {
  for (const rt::InputEvent& e : web::to_events(web::ClientMessage{message_of(p)})) rt.dispatch(e);
}

struct ProcStats {
  double cpu_seconds = 0;  // user + system
  long rss_kb = 0;
  long switches = 0;  // voluntary + involuntary: the times it woke or was woken
};

ProcStats stats_of(pid_t pid) {
  ProcStats s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream f(line.substr(line.rfind(')') + 2));
  std::vector<std::string> fields{std::istream_iterator<std::string>(f), {}};
  long ticks = sysconf(_SC_CLK_TCK);
  if (fields.size() > 13) s.cpu_seconds = (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) s.rss_kb = std::stol(line.substr(6));
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      s.switches += std::stol(line.substr(line.find(':') + 1));
  }
  return s;
}

// Sums the stats of every thread of the process (its threads' switches are
// counted apart from the process's own line).
ProcStats all_threads(pid_t pid) {
  ProcStats s = stats_of(pid);
  s.switches = 0;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        s.switches += std::stol(line.substr(line.find(':') + 1));
  }
  return s;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(net::io_context& io, int port, std::vector<double>& latencies, int expand_every, Subject subject,
          std::string target = "/ws")
      : ws_(io),
        timer_(io),
        port_(port),
        target_(std::move(target)),
        latencies_(latencies),
        expand_every_(expand_every),
        floor_(subject == Subject::Floor) {}

  // From loopback address `from` (any 127.x.y.z reaches the server).
  void open(const std::string& from, std::function<void(bool)> done) {
    opened_ = std::move(done);
    tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
    error_code bind_ec;
    socket.open(tcp::v4(), bind_ec);
    socket.bind(tcp::endpoint(net::ip::make_address(from), 0), bind_ec);
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
        [self = shared_from_this()](error_code ec) {
          if (ec) return self->opened_(false);
          beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
          std::string host = "127.0.0.1:" + std::to_string(self->port_);
          self->ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
            req.set(beast::http::field::origin, "http://" + host);
            req.set(beast::http::field::sec_websocket_protocol, web::kSubprotocol);
          }));
          self->ws_.binary(true);
          self->ws_.async_handshake(host, self->target_, [self](error_code e) {
            if (e) return self->opened_(false);
            self->read();
          });
        });
  }

  // Types `count` keys (press_at), one every `period`, starting after `phase`.
  void type(int count, Clock::duration period, Clock::duration phase) {
    left_ = count;
    period_ = period;
    typing_ = true;
    timer_.expires_after(phase);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->key();
    });
  }

  int keys_sent() const { return sent_; }
  int answers() const { return answers_; }
  int expansions_answered() const { return expansions_answered_; }
  int unexpected() const { return unexpected_; }
  // What came while typing: messages, and their bytes on the wire (frame
  // heads included, as the server sends them unmasked).
  long messages() const { return messages_; }
  long wire_bytes() const { return wire_bytes_; }
  bool failed() const { return failed_; }
  const web::WireGrid& grid() const { return grid_; }
  void close() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }
  void on_read(error_code ec) {
    if (ec) {
      failed_ = true;
      return;
    }
    std::string bytes = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (typing_) {
      ++messages_;
      wire_bytes_ += static_cast<long>(bytes.size()) + (bytes.size() < 126     ? 2
                                                        : bytes.size() < 65536 ? 4
                                                                               : 10);
    }
    // The floor's answers are only their size: the first opens, then each answers a key.
    if (floor_) {
      if (opened_) {
        auto done = std::move(opened_);
        opened_ = nullptr;
        done(true);
      } else if (waiting_.empty()) {
        ++unexpected_;
      } else {
        answered();
      }
      return read();
    }
    web::ServerMessage m = web::decode_server(bytes);
    grid_.apply(m);
    if (std::holds_alternative<web::ScreenMessage>(m) && opened_ && !asked_key_) {
      // As the page does: a resume key for the session first (with
      // --records its drill is then kept in the record at every step).
      asked_key_ = true;
      ws_.async_write(net::buffer(kAskKey), [self = shared_from_this()](error_code e, std::size_t) {
        if (e) self->failed_ = true;
      });
    } else if (std::holds_alternative<web::SessionKeyMessage>(m) && opened_) {
      auto done = std::move(opened_);
      opened_ = nullptr;
      done(true);
    } else if (std::holds_alternative<web::RunsMessage>(m)) {
      // Each Tab (and Alt+A) changes the cells once: a run with no key
      // waiting came from elsewhere. A 展開 may change them too, before its
      // verdict is said.
      if (waiting_.empty())
        ++unexpected_;
      else if (waiting_.front().press != Press::Expand)
        answered();
    } else if (std::holds_alternative<web::AnnounceMessage>(m)) {
      // Each 展開 has its verdict said, even when it came out the same.
      if (waiting_.empty() || waiting_.front().press != Press::Expand) {
        ++unexpected_;
      } else {
        answered();
        ++expansions_answered_;
      }
    }
    read();
  }
  void answered() {
    latencies_.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - waiting_.front().sent).count());
    waiting_.erase(waiting_.begin());
    ++answers_;
  }
  void key() {
    if (left_-- <= 0 || failed_) return;
    next_ += period_;
    if (next_ == Clock::time_point{} + period_) next_ = Clock::now();
    Press press = press_at(expand_every_, sent_);
    waiting_.push_back({Clock::now(), press});
    ++sent_;
    const std::string& bytes = press == Press::Tab ? kTab : press == Press::Open ? kOpen : kExpand;
    ws_.async_write(net::buffer(bytes), [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) self->failed_ = true;
    });
    timer_.expires_at(next_ + period_);
    timer_.async_wait([self = shared_from_this()](error_code e) {
      if (!e) self->key();
    });
  }

  inline static const std::string kAskKey = web::encode_client(web::SessionMessage{});
  inline static const std::string kTab = web::encode_client(message_of(Press::Tab));
  inline static const std::string kOpen = web::encode_client(message_of(Press::Open));
  inline static const std::string kExpand = web::encode_client(message_of(Press::Expand));
  struct Sent {
    Clock::time_point sent;
    Press press;
  };
  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer timer_;
  int port_;
  std::string target_;
  std::vector<double>& latencies_;
  int expand_every_;
  bool floor_;
  bool typing_ = false;
  bool asked_key_ = false;
  long messages_ = 0, wire_bytes_ = 0;
  beast::flat_buffer buffer_;
  std::function<void(bool)> opened_;
  web::WireGrid grid_;
  std::vector<Sent> waiting_;
  int left_ = 0, sent_ = 0, answers_ = 0, expansions_answered_ = 0, unexpected_ = 0;
  bool failed_ = false;
  Clock::duration period_{};
  Clock::time_point next_{};
};

// A teacher's page: the teacher's socket of the default class, reading
// every message; counts each tile's updates per second.
class Teacher : public std::enable_shared_from_this<Teacher> {
 public:
  Teacher(net::io_context& io, int port, std::string key) : ws_(io), port_(port), key_(std::move(key)) {}

  void open(bool watch_one, std::function<void(bool)> done) {
    opened_ = std::move(done);
    watch_one_ = watch_one;
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
        [self = shared_from_this()](error_code ec) {
          if (ec) return self->opened_(false);
          std::string host = "127.0.0.1:" + std::to_string(self->port_);
          self->ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
            req.set(beast::http::field::origin, "http://" + host);
            req.set(beast::http::field::sec_websocket_protocol, "solnika-teacher.1");
          }));
          self->ws_.async_handshake(host, "/teacher/ws", [self](error_code e) {
            if (e) return self->opened_(false);
            self->ws_.text(true);
            self->hello_ = nlohmann::json{{"type", "hello"}, {"key", self->key_}}.dump();
            self->ws_.async_write(net::buffer(self->hello_), [self](error_code w, std::size_t) {
              if (w) return self->opened_(false);
              self->read();
            });
          });
        });
  }

  int most_per_second() const {
    int most = 0;
    for (const auto& [what, n] : per_second_) most = std::max(most, n);
    return most;
  }
  long tiles() const { return tiles_; }
  long frames() const { return frames_; }
  bool failed() const { return failed_; }
  void close() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }
  void on_read(error_code ec) {
    if (ec) {
      failed_ = true;
      return;
    }
    std::string bytes = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (!ws_.got_text()) {
      ++frames_;
      return read();
    }
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    std::string type = j.value("type", "");
    if (type == "roster" && opened_) {
      if (watch_one_ && !j["tiles"].empty()) {
        watch_ = nlohmann::json{{"type", "watch"}, {"session", j["tiles"][0]["session"]}}.dump();
        ws_.async_write(net::buffer(watch_), [](error_code, std::size_t) {});
      }
      auto done = std::move(opened_);
      opened_ = nullptr;
      done(true);
    } else if (type == "tile") {
      ++tiles_;
      auto second = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
      ++per_second_[{j["tile"]["session"].get<std::uint64_t>(), second}];
    }
    read();
  }

  websocket::stream<beast::tcp_stream> ws_;
  int port_;
  std::string key_, hello_, watch_;
  beast::flat_buffer buffer_;
  std::function<void(bool)> opened_;
  bool watch_one_ = false, failed_ = false;
  long tiles_ = 0, frames_ = 0;
  std::map<std::pair<std::uint64_t, long long>, int> per_second_;
};

// The drill's problem row, as a key.
constexpr int kProblemRow = 2;
std::string problem_key(const std::vector<web::WireCell>& cells) {
  std::string key;
  for (int c = 0; c < rt::kCols; ++c) {
    const web::WireCell& w = cells[kProblemRow * rt::kCols + c];
    key += std::to_string(static_cast<std::uint32_t>(w.ch)) + ',' + std::to_string(w.fg) + ',' +
           std::to_string(w.bg) + ',' + std::to_string(w.attr) + ';';
  }
  return key;
}

int free_port() {
  net::io_context io;
  tcp::acceptor a(io, {net::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

// Both processes' stats summed.
ProcStats all_threads(const std::vector<pid_t>& servers) {
  ProcStats sum;
  for (pid_t pid : servers) {
    ProcStats one = all_threads(pid);
    sum.cpu_seconds += one.cpu_seconds;
    sum.rss_kb += one.rss_kb;
    sum.switches += one.switches;
  }
  return sum;
}

// The connections established to 127.0.0.1:`port` (as /proc/net/tcp lists
// them from the listening side).
int established_to(int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  int n = 0;
  while (std::getline(tcp, line)) {
    std::istringstream f(line);
    std::string slot, from, to, state;
    f >> slot >> from >> to >> state;
    n += from == local && state == "01";
  }
  return n;
}

// Class codes that nginx on `front` routes to `p1` and to `p2`, `each` of
// either, in turn (one of p1's, one of p2's, ...): each tried with a
// WebSocket held open while the processes' connections are counted.
std::vector<std::string> classes_behind(int front, int p1, int p2, int each) {
  std::vector<std::string> one, two;
  for (int i = 1; i < 1000 && (static_cast<int>(one.size()) < each || static_cast<int>(two.size()) < each);
       ++i) {
    std::string code = "k" + std::to_string(i);
    net::io_context io;
    websocket::stream<tcp::socket> ws(io);
    error_code ec;
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(front)}, ec);
    if (ec) continue;
    std::string host = "127.0.0.1:" + std::to_string(front);
    ws.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
      req.set(beast::http::field::origin, "http://" + host);
      req.set(beast::http::field::sec_websocket_protocol, web::kSubprotocol);
    }));
    int before1 = established_to(p1), before2 = established_to(p2);
    ws.handshake(host, "/c/" + code + "/ws", ec);
    if (ec) continue;
    int to1 = established_to(p1) - before1, to2 = established_to(p2) - before2;
    if (to1 == 1 && to2 == 0 && static_cast<int>(one.size()) < each) one.push_back(code);
    if (to2 == 1 && to1 == 0 && static_cast<int>(two.size()) < each) two.push_back(code);
    ws.next_layer().close(ec);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < one.size() && i < two.size(); ++i) {
    codes.push_back(one[i]);
    codes.push_back(two[i]);
  }
  return codes;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The reference: the same keys dispatched and drawn in a headless run time
// here, session after session of them.
double headless_cpu_per_key(int keys, int per_session, int expand_every) {
  auto secs = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  double spent = 0;
  for (int done = 0; done < keys;) {
    // A session's run time made outside the time taken, as the server's are.
    rt::HeadlessRig rig;
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    double start = secs();
    // Each dispatch draws the screen and presents it to the rig's display.
    for (int i = 0; i < per_session && done < keys; ++i, ++done) dispatch(rig.rt, press_at(expand_every, i));
    spent += secs() - start;
  }
  return spent / keys;
}

// The screen a session's keys leave, for each problem the drill can open
// with (its problem row as the key): the drill draws its first problem at
// random, so each possible pair of draws is tried. On the menu, one screen.
std::map<std::string, std::vector<web::WireCell>> screens_after(int keys, int expand_every) {
  std::map<std::string, std::vector<web::WireCell>> screens;
  auto run = [&](std::vector<double> draws) {
    rt::HeadlessRig rig;
    rig.random.script(std::move(draws));
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    for (int k = 0; k < keys; ++k) dispatch(rig.rt, press_at(expand_every, k));
    std::vector<web::WireCell> cells;
    for (int r = 0; r < rt::kRows; ++r)
      for (int c = 0; c < rt::kCols; ++c) cells.push_back(web::wire_cell(rig.rt.screen().at(r, c)));
    screens[expand_every > 0 ? problem_key(cells) : ""] = std::move(cells);
  };
  if (expand_every <= 0) {
    run({});
    return screens;
  }
  // Each constant is round(18 d - 8) of a draw d in [0, 1).
  auto draw = [](int r) { return std::min((r + 8 + 0.25) / 18, 0.999); };
  for (int r1 = -8; r1 <= 10; ++r1)
    for (int r2 = -8; r2 <= 10; ++r2) run({draw(r1), draw(r2)});
  return screens;
}

// A term's record: `rows` answers of pupils of the default class, kept as the
// server keeps them, before it starts.
void fill_record(const std::string& file, int rows) {
  web::RecordStore store(file);
  for (int i = 0; i < rows; ++i) {
    web::Pupil who{static_cast<std::uint64_t>(1 + i / 50), "", "生徒" + std::to_string(i / 50)};
    web::Judged j;
    j.unix_ms = 1767225600000 + static_cast<std::int64_t>(i) * 1000;
    j.drill = "case1";
    j.question = 1 + i % 50;
    j.pa = 1;
    j.pb = 1 + i % 7;
    j.pc = 2 + i % 5;
    j.answer = "(x＋1)(x＋2)";
    j.wrong = {false, i % 3 == 0, i % 2 == 0};
    store.judged(who, j);
  }
}

// A GET with the teacher's key over a plain socket, read to its end.
std::string http_get(int port, const std::string& path, const std::string& key) {
  net::io_context io;
  tcp::socket socket(io);
  error_code ec;
  socket.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (ec) return "";
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nAuthorization: Bearer " + key + "\r\nConnection: close\r\n\r\n";
  net::write(socket, net::buffer(request), ec);
  std::string reply;
  char buf[65536];
  for (;;) {
    std::size_t n = socket.read_some(net::buffer(buf), ec);
    reply.append(buf, n);
    if (ec) break;
  }
  return reply;
}

// The rows of the expansions table, read apart as --report reads it.
long rows_kept(const std::string& file) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    web::sql::Statement count(db, "SELECT count(*) FROM expansions");
    if (count.ok() && count.step() == SQLITE_ROW) n = count.integer(0);
  }
  sqlite3_close(db);
  return n;
}

// The server's system calls while the keys go, as perf counts them: started
// on the server's threads, stopped by SIGINT, its counts read from a file.
class SyscallCount {
 public:
  explicit SyscallCount(pid_t server) {
    file_ = (std::filesystem::temp_directory_path() / ("solnika-load-calls-" + std::to_string(getpid())))
                .string();
    std::string pid = std::to_string(server);
    perf_ = fork();
    if (perf_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string events;
      for (const char* e : kEvents)
        events += std::string(events.empty() ? "" : ",") + "syscalls:sys_enter_" + e;
      execlp("perf", "perf", "stat", "-x", ",", "-o", file_.c_str(), "-e", events.c_str(), "-p", pid.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // perf attaches within a moment; the keys wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // The counts of kEvents by name, or nothing when perf could not count.
  std::map<std::string, long> stop() {
    std::map<std::string, long> counts;
    if (perf_ <= 0) return counts;
    kill(perf_, SIGINT);
    int status;
    waitpid(perf_, &status, 0);
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
      std::size_t at = line.find(",syscalls:sys_enter_");
      if (at == std::string::npos || line[0] < '0' || line[0] > '9') continue;
      std::size_t name = at + std::strlen(",syscalls:sys_enter_");
      counts[line.substr(name, line.find(',', name) - name)] = std::stol(line);
    }
    std::filesystem::remove(file_);
    return counts;
  }
  static constexpr const char* kEvents[] = {"sendmsg", "sendto",   "write", "writev",
                                            "recvmsg", "recvfrom", "read",  "epoll_wait"};

 private:
  std::string file_;
  pid_t perf_ = -1;
};

// What one run measured.
struct Figures {
  int opened = 0, refused = 0;
  long keys = 0, answers = 0, expansions = 0, expansions_sent = 0, unexpected = 0, failed = 0,
       wrong_screen = 0;
  long kept = 0, messages = 0, wire_bytes = 0;
  double p50 = 0, p99 = 0, max = 0, cpu_per_key = 0, idle_cpu = 0;
  ProcStats empty, idle_open, watched_open;
  long idle_wakeups = 0;
  std::vector<int> per_process;       // behind nginx: the sessions each process holds
  std::map<std::string, long> calls;  // empty: not counted
  double download_seconds = 0;
  long download_bytes = 0, download_status = 0;
  int teachers_open = 0, teachers_refused = 0, most_per_tile = 0;
  long tiles = 0, frames = 0, teachers_failed = 0;

  double per_key(long n) const { return static_cast<double>(n) / static_cast<double>(std::max(1L, answers)); }
  double memory_per_session() const {
    return static_cast<double>(idle_open.rss_kb - empty.rss_kb) / std::max(1, opened);
  }
  // Writes, reads and waits per key; negative when not counted.
  double calls_per_key(std::initializer_list<const char*> names) const {
    if (calls.empty()) return -1;
    long n = 0;
    for (const char* name : names)
      if (auto it = calls.find(name); it != calls.end()) n += it->second;
    return per_key(n);
  }
  double writes_per_key() const { return calls_per_key({"sendmsg", "sendto", "write", "writev"}); }
  double reads_per_key() const { return calls_per_key({"recvmsg", "recvfrom", "read"}); }
  double waits_per_key() const { return calls_per_key({"epoll_wait"}); }
};

// The sizes of the program's answers: its first screen, then key after key
// of the load, each the bytes of every message the key made.
std::vector<std::size_t> answer_sizes(const Settings& s) {
  struct Counted : web::Outbox {
    std::size_t bytes = 0;
    void send(std::string message) override { bytes += message.size(); }
  } out;
  web::WebSession session(out, web::system_deps(), true);
  session.start();
  std::vector<std::size_t> sizes{out.bytes};
  for (int i = 0; i < s.rate * s.seconds; ++i) {
    out.bytes = 0;
    session.receive(web::ClientMessage{message_of(press_at(s.expand_every, i))});
    sizes.push_back(out.bytes);
  }
  return sizes;
}

Figures run(const Settings& s, Subject subject) {
  Figures f;
  int port = free_port();
  std::string address = "127.0.0.1:" + std::to_string(port), port_text = std::to_string(port);
  std::string max_sessions = std::to_string(s.sessions + 10), max_events = std::to_string(s.rate * 4);
  std::string threads = std::to_string(s.threads);
  std::string scratch =
      (std::filesystem::temp_directory_path() / ("solnika-load-" + std::to_string(getpid()))).string();
  // The teachers' key, in a key file the server reads; the floor's sizes.
  std::string key_file = scratch + ".key", sizes_file = scratch + ".sizes";
  std::string key = "0123456789abcdef0123456789abcdef";
  {
    int fd = open(key_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) std::exit(2);
    close(fd);
  }
  if (subject == Subject::Floor) {
    std::ofstream sizes(sizes_file);
    for (std::size_t n : answer_sizes(s)) sizes << n << "\n";
  }
  // The record, in a folder of its own that goes again after the run.
  bool records = s.records && subject == Subject::Solnika;
  std::string records_dir, records_file;
  if (records) {
    std::string pattern = (std::filesystem::temp_directory_path() / "solnika-load-records-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(2);
    records_dir = pattern;
    records_file = records_dir + "/record.db";
    if (s.postgres) {
      static int runs = 0;
      pgtest::Server& pg = pgtest::server();
      if (!pg.ok()) {
        std::fprintf(stderr, "solnika_load: %s\n", pg.why().c_str());
        std::exit(2);
      }
      records_file = pg.new_database("load_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
    }
  }
  if (records && s.fill_rows > 0 && !s.postgres) fill_record(records_file, s.fill_rows);
  // The servers: one on `port`, or two behind nginx on `port`.
  int processes = subject == Subject::Solnika ? s.processes : 1;
  std::vector<pid_t> servers;
  std::vector<int> ports;
  std::vector<std::string> own_records;
  for (int n = 0; n < processes; ++n) {
    int own = processes == 1 ? port : free_port();
    std::string own_address = "127.0.0.1:" + std::to_string(own);
    // SQLite is one process's file: each keeps its own.
    std::string record = records && !s.postgres && n > 0
                             ? records_dir + "/record-" + std::to_string(n + 1) + ".db"
                             : records_file;
    own_records.push_back(record);
    pid_t server = fork();
    if (server == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::vector<const char*> args;
      if (subject == Subject::Floor) {
        args = {s.floor.c_str(), port_text.c_str(), sizes_file.c_str(), "--threads", threads.c_str()};
      } else {
        args = {s.binary.c_str(),     "--serve",       own_address.c_str(), "--mute",    "--max-sessions",
                max_sessions.c_str(), "--max-events",  max_events.c_str(),  "--threads", threads.c_str(),
                "--teacher-key-file", key_file.c_str()};
      }
      if (records) {
        args.push_back("--records");
        args.push_back(record.c_str());
      }
      args.push_back(nullptr);
      execv(args[0], const_cast<char* const*>(args.data()));
      _exit(127);
    }
    servers.push_back(server);
    ports.push_back(own);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // nginx takes each session's connection and its own to a server.
  std::unique_ptr<nginxtest::Nginx> nginx;
  std::vector<std::string> targets = {"/ws"};
  if (processes == 2) {
    nginx = std::make_unique<nginxtest::Nginx>();
    if (!nginx->start(nginxtest::shipped_site(port, ports[0], ports[1]), port, 1, 2 * s.sessions + 256)) {
      std::fprintf(stderr, "solnika_load: %s\n", nginx->error().c_str());
      for (pid_t pid : servers) kill(pid, SIGTERM);
      std::exit(2);
    }
    // Classes of some 25 pupils, as many on either process.
    int each = std::max(1, (s.sessions + 49) / 50);
    std::vector<std::string> codes = classes_behind(port, ports[0], ports[1], each);
    if (static_cast<int>(codes.size()) != 2 * each) {
      std::fprintf(stderr, "solnika_load: no classes found on both processes\n");
      for (pid_t pid : servers) kill(pid, SIGTERM);
      std::exit(2);
    }
    targets.clear();
    for (const std::string& code : codes) targets.push_back("/c/" + code + "/ws");
  }
  f.empty = all_threads(servers);

  net::io_context io(1);
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(s.sessions) * s.rate * s.seconds);
  std::vector<std::shared_ptr<Session>> sessions;
  for (int i = 0; i < s.sessions; ++i) {
    auto session = std::make_shared<Session>(io, port, latencies, s.expand_every, subject,
                                             targets[static_cast<std::size_t>(i) % targets.size()]);
    sessions.push_back(session);
  }
  // Behind nginx every handshake comes from one address, which a server
  // lets have only so many under way: a few dozen at once then.
  std::size_t next_open = 0, in_flight = processes == 1 ? sessions.size() : 24;
  std::function<void()> open_next = [&] {
    if (next_open == sessions.size()) return;
    std::size_t i = next_open++;
    std::string from = "127.0." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
    sessions[i]->open(from, [&](bool ok) {
      ok ? ++f.opened : ++f.refused;
      open_next();
    });
  };
  for (std::size_t i = 0; i < in_flight; ++i) open_next();
  auto open_deadline = Clock::now() + std::chrono::seconds(60);
  while (f.opened + f.refused < s.sessions && Clock::now() < open_deadline)
    io.run_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  f.idle_open = all_threads(servers);
  if (processes > 1)
    for (int own : ports) f.per_process.push_back(established_to(own));
  std::vector<std::shared_ptr<Teacher>> teachers;
  int teachers_wanted = subject == Subject::Solnika ? s.teachers : 0;
  for (int i = 0; i < teachers_wanted; ++i) {
    teachers.push_back(std::make_shared<Teacher>(io, port, key));
    teachers.back()->open(i == 0, [&](bool ok) { ok ? ++f.teachers_open : ++f.teachers_refused; });
  }
  while (f.teachers_open + f.teachers_refused < teachers_wanted && Clock::now() < open_deadline)
    io.run_for(std::chrono::milliseconds(50));
  io.run_for(std::chrono::milliseconds(300));
  f.watched_open = all_threads(servers);

  // Typing: each session its keys, at its own phase in the period.
  SyscallCount calls(servers.front());
  std::mt19937 random(7);
  auto period = std::chrono::microseconds(1000000 / s.rate);
  for (auto& session : sessions)
    session->type(s.rate * s.seconds, period, std::chrono::microseconds(random() % period.count()));
  ProcStats typing_start = all_threads(servers);
  std::thread teacher;
  if (records && s.download)
    teacher = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::seconds(s.seconds) / 3);
      auto began = Clock::now();
      std::string reply = http_get(port, "/teacher/records.csv?scope=all", key);
      f.download_seconds = std::chrono::duration<double>(Clock::now() - began).count();
      f.download_bytes = static_cast<long>(reply.size());
      f.download_status = reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atol(reply.c_str() + 9) : 0;
    });
  io.run_for(std::chrono::seconds(s.seconds) + period + std::chrono::seconds(2));
  if (teacher.joinable()) teacher.join();
  ProcStats typing_end = all_threads(servers);
  f.calls = calls.stop();
  if (processes > 1) f.calls.clear();  // one process's alone

  // Idle: every session open, nobody typing.
  io.run_for(std::chrono::milliseconds(500));
  ProcStats idle_start = all_threads(servers);
  io.run_for(std::chrono::seconds(s.idle));
  ProcStats idle_end = all_threads(servers);

  // A session's screen after its own keys alone: the menu's focus moved that
  // far; or in the drill, its problem and where its focus got to.
  for (auto& session : sessions) {
    f.keys += session->keys_sent();
    for (int k = 0; k < session->keys_sent(); ++k)
      f.expansions_sent += press_at(s.expand_every, k) == Press::Expand;
    f.answers += session->answers();
    f.expansions += session->expansions_answered();
    f.unexpected += session->unexpected();
    f.failed += session->failed();
    f.messages += session->messages();
    f.wire_bytes += session->wire_bytes();
  }
  if (subject == Subject::Solnika) {
    std::map<std::string, std::vector<web::WireCell>> wanted =
        screens_after(s.rate * s.seconds, s.expand_every);
    for (auto& session : sessions) {
      if (session->keys_sent() != s.rate * s.seconds) continue;
      auto want = wanted.find(s.expand_every > 0 ? problem_key(session->grid().cells) : "");
      if (want == wanted.end() || want->second != session->grid().cells) ++f.wrong_screen;
    }
  }
  for (auto& session : sessions) session->close();
  for (auto& t : teachers) {
    f.most_per_tile = std::max(f.most_per_tile, t->most_per_second());
    f.tiles += t->tiles();
    f.frames += t->frames();
    f.teachers_failed += t->failed();
    t->close();
  }
  io.run_for(std::chrono::milliseconds(200));
  nginx.reset();
  for (pid_t pid : servers) kill(pid, SIGTERM);
  for (pid_t pid : servers) {
    int status;
    waitpid(pid, &status, 0);
  }
  std::filesystem::remove(key_file);
  std::filesystem::remove(sizes_file);
  if (records) {
    f.kept =
        s.postgres ? std::stol(pgtest::rows(records_file, "SELECT count(*) FROM expansions").at(0).at(0)) : 0;
    if (!s.postgres)
      for (const std::string& record : own_records) f.kept += rows_kept(record);
    std::filesystem::remove_all(records_dir);
  }
  f.cpu_per_key = (typing_end.cpu_seconds - typing_start.cpu_seconds) / std::max(1L, f.answers);
  f.idle_cpu = idle_end.cpu_seconds - idle_start.cpu_seconds;
  f.idle_wakeups = idle_end.switches - idle_start.switches;
  f.p50 = percentile(latencies, 0.5);
  f.p99 = percentile(latencies, 0.99);
  f.max = percentile(latencies, 1.0);
  return f;
}

bool good(const Settings& s, const Figures& f, Subject subject) {
  int teachers = subject == Subject::Solnika ? s.teachers : 0;
  bool records = s.records && subject == Subject::Solnika;
  return f.failed == 0 && f.unexpected == 0 && f.wrong_screen == 0 && f.opened == s.sessions &&
         (!records || f.kept - s.fill_rows == f.expansions) &&
         (!records || !s.download || f.download_status == 200) && f.teachers_open == teachers &&
         f.teachers_failed == 0;
}

void print(const Settings& s, const Figures& f, Subject subject, double reference) {
  const char* who = subject == Subject::Floor ? "floor" : "server";
  std::printf("%s: sessions opened %d of %d (refused %d), %d keys/s each for %d s, threads %d\n", who,
              f.opened, s.sessions, f.refused, s.rate, s.seconds, s.threads);
  if (f.per_process.size() == 2)
    std::printf("two processes behind nginx, by class: %d and %d sessions; CPU, memory and wake-ups summed\n",
                f.per_process[0], f.per_process[1]);
  std::printf(
      "keys sent %ld, answered %ld, messages no own key caused %ld, sessions failed %ld, "
      "sessions whose screen is not their own keys' %ld\n",
      f.keys, f.answers, f.unexpected, f.failed, f.wrong_screen);
  if (s.expand_every && subject == Subject::Solnika)
    std::printf("in the drill, every %dth key 展開: 展開 sent %ld, verdicts received %ld\n", s.expand_every,
                f.expansions_sent, f.expansions);
  if (s.records && subject == Subject::Solnika)
    std::printf("record kept: %ld rows of 展開 for %ld 展開 answered\n", f.kept - s.fill_rows, f.expansions);
  if (s.records && s.download && subject == Subject::Solnika)
    std::printf(
        "the teacher's download of the record (%d rows before the lesson): status %ld, %ld bytes in %.2f s\n",
        s.fill_rows, f.download_status, f.download_bytes, f.download_seconds);
  std::printf("key to changed cells%s: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              s.expand_every ? " (展開: to its verdict said)" : "", f.p50, f.p99, f.max);
  std::printf("%s memory: %ld kB with no session, %ld kB with %d open: %.1f kB per session\n", who,
              f.empty.rss_kb, f.idle_open.rss_kb, f.opened, f.memory_per_session());
  std::printf("%s CPU per key: %.1f us; headless run time per key (reference): %.1f us; ratio %.2f\n", who,
              f.cpu_per_key * 1e6, reference * 1e6, f.cpu_per_key / reference);
  std::printf("per key: %.2f messages, %.1f bytes on the wire", f.per_key(f.messages),
              f.per_key(f.wire_bytes));
  if (!f.calls.empty())
    std::printf("; %s's system calls: %.2f writes, %.2f reads, %.2f waits", who, f.writes_per_key(),
                f.reads_per_key(), f.waits_per_key());
  std::printf("\n");
  std::printf("idle %d s with %d sessions open: %s CPU %.3f s, wake-ups %ld\n", s.idle, f.opened, who,
              f.idle_cpu, f.idle_wakeups);
  if (s.teachers && subject == Subject::Solnika) {
    std::printf(
        "teachers %d of %d watching (failed %ld): %ld tile updates, %ld screen messages; "
        "most updates of one tile in one second %d\n",
        f.teachers_open, s.teachers, f.teachers_failed, f.tiles, f.frames, f.most_per_tile);
    std::printf("server memory with the teachers: %ld kB, %.1f kB per session more\n", f.watched_open.rss_kb,
                static_cast<double>(f.watched_open.rss_kb - f.idle_open.rss_kb) / std::max(1, f.opened));
  }
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::string now_utc() {
  std::time_t t = std::time(nullptr);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
  return buf;
}

std::string format(const char* pattern, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

// The pair as a section of its own: its heading names the load, and a run
// of the same load replaces it.
std::string pair_section(const Settings& s, const Figures& floor, const Figures& server,
                         const std::string& load) {
  std::ostringstream out;
  out << "### " << s.sessions << " sessions, " << s.rate << " key" << (s.rate == 1 ? "" : "s") << "/s, "
      << s.threads << " thread" << (s.threads == 1 ? "" : "s") << "\n\n";
  out << "`solnika_load SOLNIKA --sessions " << s.sessions << " --rate " << s.rate << " --seconds "
      << s.seconds << " --idle " << s.idle << " --threads " << s.threads << " --floor FLOOR`, " << now_utc()
      << "; load average " << load << ".\n\n";
  out << "| figure | floor | solnika | solnika ÷ floor | goal |\n|---|---|---|---|---|\n";
  auto row = [&](const std::string& name, double a, double b, const char* pattern, double goal) {
    out << "| " << name << " | " << format(pattern, a) << " | " << format(pattern, b) << " | ";
    if (a > 0) out << format("%.2f×", b / a);
    out << " | ";
    if (goal > 0) out << format("≤ %.1f×", goal) << ((a > 0 && b / a <= goal) ? ": met" : ": **not met**");
    out << " |\n";
  };
  auto counts = [&](const std::string& name, const std::string& a, const std::string& b) {
    out << "| " << name << " | " << a << " | " << b << " |  |  |\n";
  };
  auto of = [](long a, long b) { return std::to_string(a) + " / " + std::to_string(b); };
  counts("sessions opened", std::to_string(floor.opened), std::to_string(server.opened));
  counts("keys sent / answered", of(floor.keys, floor.answers), of(server.keys, server.answers));
  row("server CPU per key (µs)", floor.cpu_per_key * 1e6, server.cpu_per_key * 1e6, "%.1f", 1.3);
  row("key sent to its answer, p50 (ms)", floor.p50, server.p50, "%.3f", 0);
  row("same, p99 (ms)", floor.p99, server.p99, "%.3f", 1.3);
  row("same, max (ms)", floor.max, server.max, "%.1f", 0);
  row("messages per key", floor.per_key(floor.messages), server.per_key(server.messages), "%.2f", 0);
  row("bytes per key on the wire", floor.per_key(floor.wire_bytes), server.per_key(server.wire_bytes), "%.1f",
      0);
  if (!floor.calls.empty() && !server.calls.empty()) {
    row("server's writes per key (send, write)", floor.writes_per_key(), server.writes_per_key(), "%.2f", 0);
    row("server's reads per key (recv, read)", floor.reads_per_key(), server.reads_per_key(), "%.2f", 0);
    row("server's waits per key (epoll_wait)", floor.waits_per_key(), server.waits_per_key(), "%.2f", 0);
  }
  row("server memory per open session (kB)", floor.memory_per_session(), server.memory_per_session(), "%.1f",
      0);
  counts("idle " + std::to_string(s.idle) + " s: CPU, wake-ups",
         format("%.3f s", floor.idle_cpu) + ", " + std::to_string(floor.idle_wakeups),
         format("%.3f s", server.idle_cpu) + ", " + std::to_string(server.idle_wakeups));
  out << "\n";
  return out.str();
}

// Puts `section` in place of the one of the same heading in `file`, or at its end.
void write_section(const std::string& file, const std::string& section) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string heading = section.substr(0, section.find('\n') + 1);
  std::size_t at = text.find(heading);
  if (at == std::string::npos) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "\n" + section;
  } else {
    // Up to the next heading of a section or subsection.
    std::size_t following =
        std::min(text.find("\n### ", at + heading.size()), text.find("\n## ", at + heading.size()));
    text.replace(at, following == std::string::npos ? std::string::npos : following + 1 - at, section);
  }
  std::ofstream(file) << text;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: solnika_load SOLNIKA [--sessions N] [--rate K] [--seconds S] [--idle S] [--threads T]\n"
        "                   [--teachers T] [--expand-every N] [--records [--postgres] [--fill-rows N] "
        "[--download]] [--processes 2]\n"
        "                   [--floor FLOOR [--markdown FILE]]\n"
        "       solnika_load SOLNIKA --mistakes [--sessions N] [--rate K] [--seconds S]\n");
    return 2;
  }
  s.binary = argv[1];
  for (int i = 2; i < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--records" || a == "--download" || a == "--mistakes" || a == "--postgres") {
      (a == "--records"    ? s.records
       : a == "--download" ? s.download
       : a == "--postgres" ? s.postgres
                           : s.mistakes) = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) break;
    if (a == "--floor") {
      s.floor = argv[i + 1];
      continue;
    }
    if (a == "--markdown") {
      s.markdown = argv[i + 1];
      continue;
    }
    int v = std::atoi(argv[i + 1]);
    if (a == "--sessions")
      s.sessions = std::clamp(v, 1, 10000);
    else if (a == "--rate")
      s.rate = std::clamp(v, 1, 50);
    else if (a == "--seconds")
      s.seconds = std::clamp(v, 1, 600);
    else if (a == "--idle")
      s.idle = std::clamp(v, 1, 600);
    else if (a == "--threads")
      s.threads = std::clamp(v, 1, 64);
    else if (a == "--teachers")
      s.teachers = std::clamp(v, 0, 10);
    else if (a == "--expand-every")
      s.expand_every = std::clamp(v, 0, 1000);
    else if (a == "--fill-rows")
      s.fill_rows = std::clamp(v, 0, 1000000);
    else if (a == "--processes")
      s.processes = std::clamp(v, 1, 2);
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (s.mistakes) return load::run_mistaken_pupils({s.binary, s.sessions, s.rate, s.seconds});

  std::string load_before = load_average();
  Figures floor;
  if (!s.floor.empty()) floor = run(s, Subject::Floor);
  Figures server = run(s, Subject::Solnika);
  std::string load = load_before + " / " + load_average();
  double reference = headless_cpu_per_key(20000, s.rate * s.seconds, s.expand_every);
  if (!s.floor.empty()) print(s, floor, Subject::Floor, reference);
  print(s, server, Subject::Solnika, reference);
  bool ok = good(s, server, Subject::Solnika) && (s.floor.empty() || good(s, floor, Subject::Floor));
  if (!s.floor.empty()) {
    std::printf("server / floor: CPU per key %.2f, p50 %.2f, p99 %.2f, bytes per key %.2f\n",
                server.cpu_per_key / floor.cpu_per_key, server.p50 / floor.p50, server.p99 / floor.p99,
                server.per_key(server.wire_bytes) / std::max(1.0, floor.per_key(floor.wire_bytes)));
    if (!s.markdown.empty() && ok) write_section(s.markdown, pair_section(s, floor, server, load));
  }
  return ok ? 0 : 1;
}
