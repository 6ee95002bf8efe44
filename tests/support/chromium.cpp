/*
 * Runs a headless Chromium as a child process and drives its pages over the DevTools protocol, for
 * tests that need a real browser. start() must succeed first: it launches the binary in a process
 * group of its own, waits for the port file and connects the WebSocket. A Tab then opens a page
 * and attaches to it, and its methods send their commands through Chromium::call with the tab's
 * session id, so all tabs share one socket and one run of message ids. call() blocks until its
 * answer comes, which keeps input events in order. The destructor ends the whole process group.
 */
#include "tests/support/chromium.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "runtime/text.h"

namespace cdp {

// Gathers six bits a character in val; bits is how many lie below the next whole byte, negative
// while there is none. For "TWFu", T (19) and W (22) give val 1238 and bits 4, and 1238 >> 4 is
// 77, 'M'. Characters outside the alphabet, such as line ends and the '=' padding, are skipped,
// and leftover bits short of a byte are dropped.
std::string base64_decode(const std::string& in) {
  static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -8;
  for (char c : in) {
    std::size_t v = chars.find(c);
    if (v == std::string::npos) continue;
    val = (val << 6) + static_cast<int>(v);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

// SOLNIKA_CHROMIUM decides alone when set: if it names nothing executable the result is "", with
// no fall back to PATH. Set but empty, it counts as unset. On PATH the order of directories comes
// before the order of names.
std::string find_chromium() {
  if (const char* env = std::getenv("SOLNIKA_CHROMIUM"); env && *env)
    return cmdtest::is_executable(env) ? env : "";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    for (const char* name : {"chromium", "chromium-browser"})
      if (cmdtest::is_executable(dir + "/" + name)) return dir + "/" + name;
  return "";
}

// Asks the browser to close, then gives it five seconds to exit before killing it. With no child,
// or one that start() has already reaped, pid_ is not positive and nothing is signalled.
Chromium::~Chromium() {
  if (pid_ > 0) {
    if (!ws_.closed()) call("Browser.close", json::object(), "", milliseconds(3000));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    // Its helper processes go with it.
    kill(-pid_, SIGKILL);
  }
}

bool Chromium::start(int width, int height, const std::vector<std::string>& flags) {
  std::string binary = find_chromium();
  if (binary.empty()) {
    error_ = "no chromium on PATH (nor SOLNIKA_CHROMIUM)";
    return false;
  }
  std::vector<std::string> args = {binary,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile_.path() + "/profile",
                                   "--remote-debugging-port=0",
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                   "about:blank"};
  // Extra flags go in before the last argument, so that about:blank stays the page to open.
  args.insert(args.end() - 1, flags.begin(), flags.end());
  // Chromium's sandbox refuses to run as root.
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  std::string log = profile_.path() + "/chromium.log";
  pid_ = fork();
  if (pid_ == 0) {
    // The child leads a new process group whose id is its pid; this is what lets the destructor
    // reach the helpers with kill(-pid_).
    setpgid(0, 0);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit leaves out the exit handlers and stdio buffers copied
    // from the test process, which exit would run and flush a second time.
    _exit(127);
  }
  // It writes its DevTools port and path once it listens.
  std::string port_file = profile_.path() + "/profile/DevToolsActivePort";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int port = 0;
  std::string path;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(port_file);
    if (in >> port >> path && port > 0) break;
    // The file may be caught half written, with a port but no path yet. Without this reset such a
    // port would pass the check after the loop.
    port = 0;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has just reaped the child, so its pid may be reused; -1 keeps the destructor from
      // waiting for it or signalling it.
      pid_ = -1;
      error_ = "chromium exited: " + cmdtest::read_file(log);
      return false;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  if (port == 0) {
    error_ = "chromium did not open its DevTools port: " + cmdtest::read_file(log);
    return false;
  }
  wstest::Handshake h;
  h.target = path;
  h.origin = "-";
  h.subprotocol = "-";
  if (!ws_.connect(port, h)) {
    error_ = "DevTools: " + ws_.error();
    return false;
  }
  return true;
}

// Returns the answer's result, or an object whose "error" says what failed, so callers test for
// the key they need. The timeout covers the whole wait, however many other messages arrive
// meanwhile.
json Chromium::call(const std::string& method, const json& params, const std::string& session,
                    milliseconds timeout) {
  int id = next_id_++;
  json msg = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) msg["sessionId"] = session;
  if (!ws_.send(msg.dump(), false)) return {{"error", "cannot send " + method}};
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {{"error", method + " timed out"}};
    std::optional<std::string> m = ws_.read(left);
    if (!m) return {{"error", method + ": the DevTools connection ended"}};
    json answer = json::parse(*m, nullptr, false);
    // Events are dropped here, not kept for later. So is a late answer to an earlier call that
    // timed out, since its id differs, and text that is not JSON, which parses to a non-object.
    if (!answer.is_object() || !answer.contains("id") || answer["id"] != id) continue;  // an event
    if (answer.contains("error")) return {{"error", method + ": " + answer["error"].dump()}};
    return answer["result"];
  }
}

// "flatten" lets the tab's commands travel on the browser's own socket, told apart by sessionId.
// If either step fails no session id is stored, and the constructor does not report it.
Tab::Tab(Chromium& browser, const std::string& url) : browser_(browser) {
  json target = browser_.call("Target.createTarget", {{"url", url}});
  if (!target.contains("targetId")) return;
  json attached =
      browser_.call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
  if (attached.contains("sessionId")) session_ = attached["sessionId"];
}

// A promise is awaited and its value returned as JSON. Null comes back when the call fails or the
// result carries no value, as for undefined, so a caller cannot tell these from a real null.
json Tab::eval(const std::string& expression, milliseconds timeout) {
  json r = browser_.call("Runtime.evaluate",
                         {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}},
                         session_, timeout);
  if (r.contains("result") && r["result"].contains("value")) return r["result"]["value"];
  return json();
}

json Tab::command(const std::string& method, const json& params) {
  return browser_.call(method, params, session_);
}

// With text the press also types it; without, it goes as rawKeyDown, a press that produces no
// character.
void Tab::key(const std::string& key, const std::string& code, int key_code, int modifiers,
              const std::string& text) {
  json down = {{"type", text.empty() ? "rawKeyDown" : "keyDown"},
               {"key", key},
               {"code", code},
               {"windowsVirtualKeyCode", key_code},
               {"modifiers", modifiers}};
  if (!text.empty()) down["text"] = text;
  browser_.call("Input.dispatchKeyEvent", down, session_);
  browser_.call("Input.dispatchKeyEvent",
                {{"type", "keyUp"},
                 {"key", key},
                 {"code", code},
                 {"windowsVirtualKeyCode", key_code},
                 {"modifiers", modifiers}},
                session_);
}

// Sends repeats + 1 presses, the first not marked as a repeat, and one release. per_second is a
// divisor and must be at least 1. With repeats 149 and per_second 30, 150 presses go out 33333
// microseconds apart and the release follows about five seconds after the start.
void Tab::hold(const std::string& key, const std::string& code, int key_code, int repeats, int per_second) {
  json down = {{"type", "rawKeyDown"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", key_code}};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i <= repeats; ++i) {
    down["autoRepeat"] = i > 0;
    browser_.call("Input.dispatchKeyEvent", down, session_);
    // Each wake time is counted from the start, so the time a call takes does not add up and slow
    // the rate.
    std::this_thread::sleep_until(start + (i + 1) * std::chrono::microseconds(1000000 / per_second));
  }
  browser_.call("Input.dispatchKeyEvent",
                {{"type", "keyUp"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", key_code}},
                session_);
}

void Tab::click(double x, double y) {
  for (const char* type : {"mousePressed", "mouseReleased"})
    browser_.call("Input.dispatchMouseEvent",
                  {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}},
                  session_);
}

// Types as an input method does: the text is first shown as a composition with the caret at its
// end, then committed. The caret position counts characters, not bytes: 2 for "検算", which is 6
// bytes of UTF-8.
void Tab::compose(const std::string& text) {
  int length = static_cast<int>(rt::utf8_decode(text).size());
  browser_.call("Input.imeSetComposition",
                {{"text", text}, {"selectionStart", length}, {"selectionEnd", length}}, session_);
  browser_.call("Input.insertText", {{"text", text}}, session_);
}

bool Tab::emulate(int width, int height, double scale, bool mobile) {
  json r = browser_.call(
      "Emulation.setDeviceMetricsOverride",
      {{"width", width}, {"height", height}, {"deviceScaleFactor", scale}, {"mobile", mobile}}, session_);
  return !r.contains("error");
}

bool Tab::touch_screen() {
  json r = browser_.call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}},
                         session_);
  return !r.contains("error");
}

void Tab::tap(double x, double y) {
  browser_.call("Input.dispatchTouchEvent",
                {{"type", "touchStart"}, {"touchPoints", json::array({{{"x", x}, {"y", y}}})}}, session_);
  // The list holds the fingers still down, so it is empty once the only one lifts.
  browser_.call("Input.dispatchTouchEvent", {{"type", "touchEnd"}, {"touchPoints", json::array()}}, session_);
}

void Tab::insert_text(const std::string& text) {
  browser_.call("Input.insertText", {{"text", text}}, session_);
}

void Tab::front() { browser_.call("Page.bringToFront", json::object(), session_); }

std::string Tab::screenshot_base64() {
  json r = browser_.call("Page.captureScreenshot", {{"format", "png"}}, session_);
  return r.contains("data") ? r["data"].get<std::string>() : "";
}

// The PNG's raw bytes, ready to write to a file, or "" if the capture failed.
std::string Tab::screenshot() {
  json r = browser_.call("Page.captureScreenshot", {{"format", "png"}}, session_);
  return r.contains("data") ? base64_decode(r["data"].get<std::string>()) : "";
}

}  // namespace cdp
