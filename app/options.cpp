/*
 * Turns argv into one Options value: a loop reads the arguments from left to right, filling in
 * values and noting which options were seen, then a list of rules judges the combination and picks
 * the action. Nothing is printed and nothing exits here; a mistake is left as text in the result,
 * under the error action, and the caller decides what to do with it. Options may come in any
 * order, because the combination is judged after the last one has been read. Numbers and listening
 * addresses go through small helpers that take the whole text or refuse it.
 */
#include "app/options.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

#include "runtime/messages.h"
#include "server/allowed_hosts.h"
#include "server/class_path.h"

namespace app {

using texts::Say;

// The extern declaration in the header gives this const external linkage; without that include it
// would be private to this file and main.cpp could not link to it.
const char kServiceSettings[] = SOLNIKA_SETTINGS;

namespace {

// True only when the whole of `s` is a decimal number from low to high, both included. from_chars
// stops at the first character it cannot use, so "4x" ends short and is refused, as are "+4" and "
// 4"; a number too big for long long comes back as an error code. `out` may already hold a number
// that is out of range, so use it only after true.
bool parse_int(std::string_view s, long long low, long long high, long long& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

// inet_pton takes written-out addresses and looks up no names, so "localhost" is refused. The
// buffer has the size of an IPv6 address, the larger of the two kinds; its contents are dropped.
bool numeric_address(const std::string& host, bool v6) {
  unsigned char buf[16];
  return inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), buf) == 1;
}

}  // namespace

// `out` changes only on success, so a refused address leaves the earlier host and port.
// "[::1]:8080" gives host "::1" and port 8080; "8080" keeps the host already in `out`, which then
// has to be an IPv4 address to pass.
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
    // Splits at the last colon. An IPv6 address without brackets, such as "::1:8080", gives "::1"
    // here and then fails the IPv4 check, as v6 is still false.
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
  // These record that an option appeared, even if its value was refused, for the rules after the
  // loop.
  bool help = false, version = false, serve = false, limits = false, records = false, report = false,
       practice = false, keep_days = false, backup = false;
  bool teacher_url = false, teacher_url_options = false;
  // The first mistake is the one reported. "--threads 0" without --serve therefore complains about
  // the number, not about the missing --serve.
  auto fail = [&](std::string why) {
    if (o.error.empty()) o.error = std::move(why);
  };
  // One numeric option: its name, its inclusive range and how the number is stored. Within this
  // function a new limit needs just a row below, as the "=" check and the range message work from
  // the table. The range has to fit the type its setter casts to.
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
    // Only an argument starting with "--" is split, and at its first '=', so a value may hold more
    // of them: "--records=a=b" gives "a=b".
    if (std::size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    const LimitOption* limit = nullptr;
    for (const LimitOption& l : kLimits)
      if (arg == l.name) limit = &l;
    // A value joined to an option that takes none, as in "--mute=yes", is refused. An option with
    // a value has to be listed here as well as in the chain below, or its "=" form is unknown; the
    // rows of kLimits are covered by `limit`.
    if (has_value && arg != "--serve" && arg != "--allow-host" && arg != "--threads" && arg != "--records" &&
        arg != "--report" && arg != "--backup" && arg != "--keep-days" && arg != "--export-practice" &&
        arg != "--teacher-key-file" && arg != "--class" && arg != "--settings" && !limit) {
      fail(rt::say(Say::kUnknownArgument, {argv[i]}));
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
      // The address is optional, so the next argument is taken only if it does not start with
      // "--": in "--serve --threads 4" the default address stays. The options below that need a
      // value take the next argument whatever it looks like.
      if (!has_value && i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
        value = argv[++i];
        has_value = true;
      }
      if (has_value && !parse_address(value, o.serve)) fail(rt::say(Say::kServeTakesAddress, {value}));
    } else if (arg == "--threads") {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      long long v;
      if (!has_value || !parse_int(value, 1, web::kMaxThreads, v))
        fail(rt::say(Say::kThreadsTakeANumber, {std::to_string(web::kMaxThreads)}));
      else
        o.serve.threads = static_cast<int>(v);
    } else if (arg == "--records" || arg == "--report") {
      (arg == "--records" ? records : report) = true;
      // An empty value after '=' counts as given, so "--records=" is refused instead of taking the
      // next argument.
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail(rt::say(Say::kTakesAFileName, {arg}));
      else
        (arg == "--records" ? o.serve.records : o.report) = std::string(value);
    } else if (arg == "--keep-days") {
      keep_days = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      long long v;
      if (!has_value || !parse_int(value, 1, 36500, v))
        fail(rt::say(Say::kKeepDaysTakesANumber));
      else
        o.serve.keep_days = static_cast<int>(v);
    } else if (arg == "--backup") {
      backup = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail(rt::say(Say::kBackupTakesAFileName));
      else
        o.backup = std::string(value);
    } else if (arg == "--teacher-url") {
      teacher_url = true;
    } else if (arg == "--class" || arg == "--settings") {
      teacher_url_options = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (arg == "--class" && (!has_value || !web::valid_class_code(value)))
        fail(rt::say(Say::kClassTakesACode));
      else if (arg == "--settings" && (!has_value || value.empty()))
        fail(rt::say(Say::kTakesAFileName, {arg}));
      else
        (arg == "--class" ? o.class_code : o.settings) = std::string(value);
    } else if (arg == "--export-practice") {
      practice = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail(rt::say(Say::kPracticeTakesAFolder));
      else
        o.practice_dir = std::string(value);
    } else if (arg == "--allow-host") {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      // The normalised form serves only as a check; the list keeps the host as it was typed.
      if (!has_value || web::normalised_host(value).empty())
        fail(rt::say(Say::kAllowHostTakesAName));
      else
        o.serve.allow_hosts.emplace_back(value);
    } else if (arg == "--teacher-key-file") {
      limits = true;
      if (!has_value && i + 1 < argc) {
        value = argv[++i];
        has_value = true;
      }
      if (!has_value || value.empty())
        fail(rt::say(Say::kTakesAFileName, {"--teacher-key-file"}));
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
        fail(rt::say(Say::kLimitTakesANumber,
                     {limit->name, std::to_string(limit->low), std::to_string(limit->high)}));
      else
        limit->set(o.serve.limits, v);
    } else {
      fail(rt::say(Say::kUnknownArgument, {argv[i]}));
    }
  }
  // The order of these rules decides the message when several fail: --records, --backup and
  // --keep-days together without --serve break both the --backup and the --keep-days rule, and the
  // --backup text is kept.
  if (limits && !serve) fail(rt::say(Say::kLimitsOnlyWithServe));  // and --allow-host
  if (backup && (!records || serve || report || practice || keep_days || o.mute || o.marks || o.contrast))
    fail(rt::say(Say::kBackupGoesWithRecords));
  if (records && !serve && !backup) fail(rt::say(Say::kRecordsOnlyWithServe));
  if (keep_days && (!serve || !records)) fail(rt::say(Say::kKeepDaysOnlyWithRecords));
  if (report && (serve || o.mute || o.marks || o.contrast)) fail(rt::say(Say::kReportGoesAlone));
  if (teacher_url && (serve || report || practice || o.mute || o.marks || o.contrast))
    fail(rt::say(Say::kTeacherUrlGoesAlone));
  if (teacher_url_options && !teacher_url) fail(rt::say(Say::kTeacherUrlOptionsOnlyWith));
  if (practice && (serve || report || o.mute || o.marks || o.contrast))
    fail(rt::say(Say::kPracticeGoesAlone));
  // A mistake outranks --help, and --help and --version outrank the commands, so "--report a.db
  // --help" gives kHelp. With none of these the action stays kRun.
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
  else if (backup)
    o.action = Options::Action::kBackup;
  else if (teacher_url)
    o.action = Options::Action::kTeacherUrl;
  else if (practice)
    o.action = Options::Action::kExportPractice;
  return o;
}

}  // namespace app
