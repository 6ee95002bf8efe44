#include "app/options.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

#include "server/allowed_hosts.h"
#include "server/class_path.h"

namespace app {

const char kUsage[] =
    "usage: solnika [--mute] [--marks] [--contrast]\n"
    "       solnika --serve [ADDRESS:PORT] [--mute] [--records FILE] [LIMITS]\n"
    "       solnika --report FILE\n"
    "       solnika --teacher-url [--class CODE] [--settings FILE]\n"
    "       solnika --export-practice DIR\n"
    "       solnika --help | --version\n"
    "A full-screen drill in factorising quadratic expressions, in the terminal.\n"
    "\n"
    "  --mute     no sound and no terminal bell; the drill is otherwise the same\n"
    "  --marks    underline the wrong coefficients of a check, as well as colouring\n"
    "             them (always so on a terminal without colours, and in the browser)\n"
    "  --contrast the high-contrast palette: every text bright on a dark ground\n"
    "             (for a projector); the browser page has a switch for it\n"
    "  --serve    serve the drill to browsers instead, each tab a drill of its\n"
    "             own, at 127.0.0.1:8080 unless an address is given\n"
    "             (0.0.0.0:8080 serves every network this machine is on)\n"
    "  --records FILE\n"
    "             with --serve: keep every 展開 of every pupil and each session's\n"
    "             start and end in the SQLite database FILE, made readable by\n"
    "             its owner only; without it nothing is kept\n"
    "  --report FILE\n"
    "             print a summary of the record FILE per pupil and exit\n"
    "  --teacher-url\n"
    "             print the addresses of the teacher's page of the service\n"
    "             solnika-serve, with the key from its key file (for whoever\n"
    "             may read that file); --class CODE for the class /c/CODE/,\n"
    "             --settings FILE for other settings than the service's\n"
    "             (" SOLNIKA_SETTINGS
    ")\n"
    "  --export-practice DIR\n"
    "             write the practice page (the drill running in the browser\n"
    "             itself, offline too; --serve has it at /practice/) into DIR,\n"
    "             for any web server to serve, and exit\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Limits of --serve (defaults in brackets):\n"
    "  --max-sessions N          browser tabs at once [200]\n"
    "  --max-message BYTES       one message from a page [4096]\n"
    "  --max-events N            events a second per tab, bursts of twice that [40]\n"
    "  --idle-timeout SECONDS    a tab left alone this long is ended [1800]\n"
    "  --resume-timeout SECONDS  a dropped tab's drill waits this long for it [600]\n"
    "  --handshake-timeout SECONDS  for a request or a WebSocket handshake [10]\n"
    "  --threads N               threads serving the tabs [one a core, at most 16]\n"
    "  --allow-host NAME         a name of this server that pages may use besides\n"
    "                            its address, localhost and the machine's name\n"
    "                            (a proxy's name, say); repeatable\n"
    "  --teacher-key-file FILE   keep the key of the teacher's page in FILE (made,\n"
    "                            owner-only, when missing) instead of a new one\n"
    "                            at each start\n"
    "\n"
    "Keys:\n"
    "  Tab, Shift-Tab  the next or the previous box or button\n"
    "  Alt+letter      press the button with that letter underlined (a plain\n"
    "                  letter too while a button has the focus, but not for 終了)\n"
    "  Enter, Space    press the focused button; Enter in a box tidies what was typed\n"
    "  mouse           a click presses a button or enters a box\n"
    "  Ctrl+L          paint the whole screen again\n"
    "  Alt+X           end the program (終了); so do Ctrl+C and closing the terminal\n"
    "\n"
    "Sound goes through SDL2, whose SDL_AUDIODRIVER chooses the driver; without\n"
    "a sound device the terminal bell rings instead.\n";

namespace {

bool parse_int(std::string_view s, long long low, long long high, long long& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

bool numeric_address(const std::string& host, bool v6) {
  unsigned char buf[16];
  return inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), buf) == 1;
}

}  // namespace

bool parse_address(std::string_view text, ServeOptions& out) {
  std::string host = out.host;
  std::string_view port = text;
  bool v6 = false;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return false;
    host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
    v6 = true;
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  long long p;
  if (!parse_int(port, 0, 65535, p) || !numeric_address(host, v6)) return false;
  out.host = host;
  out.port = static_cast<int>(p);
  return true;
}

Options parse_options(int argc, const char* const* argv) {
  Options o;
  bool help = false, version = false, serve = false, limits = false, records = false, report = false,
       practice = false;
  bool teacher_url = false, teacher_url_options = false;
  auto fail = [&](std::string why) {
    if (o.error.empty()) o.error = std::move(why);
  };
  struct LimitOption {
    std::string_view name;
    long long low, high;
    void (*set)(web::Limits&, long long);
  };
  static const LimitOption kLimits[] = {
      {"--max-sessions", 1, 100000,
       [](web::Limits& l, long long v) { l.max_sessions = static_cast<int>(v); }},
      {"--max-message", 64, 1 << 20,
       [](web::Limits& l, long long v) { l.max_message = static_cast<std::size_t>(v); }},
      {"--max-events", 1, 10000,
       [](web::Limits& l, long long v) { l.events_per_second = static_cast<int>(v); }},
      {"--idle-timeout", 1, 7 * 24 * 3600,
       [](web::Limits& l, long long v) { l.idle_timeout = std::chrono::seconds(v); }},
      {"--resume-timeout", 1, 24 * 3600,
       [](web::Limits& l, long long v) { l.resume_timeout = std::chrono::seconds(v); }},
      {"--handshake-timeout", 1, 3600,
       [](web::Limits& l, long long v) { l.handshake_timeout = std::chrono::seconds(v); }},
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool has_value = false;
    if (std::size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    const LimitOption* limit = nullptr;
    for (const LimitOption& l : kLimits)
      if (arg == l.name) limit = &l;
    if (has_value && arg != "--serve" && arg != "--allow-host" && arg != "--threads" && arg != "--records" &&
        arg != "--report" && arg != "--export-practice" && arg != "--teacher-key-file" && arg != "--class" &&
        arg != "--settings" && !limit) {
      fail("unknown argument '" + std::string(argv[i]) + "'");
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--marks") {
      o.marks = true;
    } else if (arg == "--contrast") {
      o.contrast = true;
    } else if (arg == "--serve") {
      serve = true;
      if (!has_value && i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
        value = argv[++i];
        has_value = true;
      }
      if (has_value && !parse_address(value, o.serve))
        fail("--serve takes PORT or IP:PORT, not '" + std::string(value) + "'");
    } else if (arg == "--threads") {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      long long v;
      if (!has_value || !parse_int(value, 1, web::kMaxThreads, v))
        fail("--threads takes a whole number from 1 to " + std::to_string(web::kMaxThreads));
      else
        o.serve.threads = static_cast<int>(v);
    } else if (arg == "--records" || arg == "--report") {
      (arg == "--records" ? records : report) = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail(std::string(arg) + " takes a file name");
      else
        (arg == "--records" ? o.serve.records : o.report) = std::string(value);
    } else if (arg == "--teacher-url") {
      teacher_url = true;
    } else if (arg == "--class" || arg == "--settings") {
      teacher_url_options = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (arg == "--class" && (!has_value || !web::valid_class_code(value)))
        fail("--class takes a class code of 1 to 32 letters, digits, '_' and '-'");
      else if (arg == "--settings" && (!has_value || value.empty()))
        fail("--settings takes a file name");
      else
        (arg == "--class" ? o.class_code : o.settings) = std::string(value);
    } else if (arg == "--export-practice") {
      practice = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail("--export-practice takes a folder");
      else
        o.practice_dir = std::string(value);
    } else if (arg == "--allow-host") {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || web::normalised_host(value).empty())
        fail("--allow-host takes a host name or address without a port");
      else
        o.serve.allow_hosts.emplace_back(value);
    } else if (arg == "--teacher-key-file") {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail("--teacher-key-file takes a file name");
      else
        o.serve.teacher_key_file = std::string(value);
    } else if (limit) {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      long long v;
      if (!has_value || !parse_int(value, limit->low, limit->high, v))
        fail(std::string(limit->name) + " takes a number from " + std::to_string(limit->low) + " to " +
             std::to_string(limit->high));
      else
        limit->set(o.serve.limits, v);
    } else {
      fail("unknown argument '" + std::string(argv[i]) + "'");
    }
  }
  if (limits && !serve) fail("the limits go only with --serve");  // and --allow-host
  if (records && !serve) fail("--records goes only with --serve");
  if (report && (serve || o.mute || o.marks || o.contrast)) fail("--report goes alone");
  if (teacher_url && (serve || report || practice || o.mute || o.marks || o.contrast))
    fail("--teacher-url goes alone, or with --class and --settings");
  if (teacher_url_options && !teacher_url) fail("--class and --settings go only with --teacher-url");
  if (practice && (serve || report || o.mute || o.marks || o.contrast)) fail("--export-practice goes alone");
  if (!o.error.empty())
    o.action = Options::Action::kError;
  else if (help)
    o.action = Options::Action::kHelp;
  else if (version)
    o.action = Options::Action::kVersion;
  else if (serve)
    o.action = Options::Action::kServe;
  else if (report)
    o.action = Options::Action::kReport;
  else if (teacher_url)
    o.action = Options::Action::kTeacherUrl;
  else if (practice)
    o.action = Options::Action::kExportPractice;
  return o;
}

}  // namespace app
