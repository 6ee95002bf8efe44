// Headless Chromium (Debian's chromium, found on PATH or through
// SOLNIKA_CHROMIUM) driven through the DevTools protocol over the tests'
// WebSocket client: tabs, keys, mouse, input-method composition, script,
// screenshots. Each instance has a fresh profile, removed at the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/ws_client.h"

namespace cdp {

using json = nlohmann::json;
using std::chrono::milliseconds;

// What the browser gives in base64 (a screenshot, a PDF), as bytes.
std::string base64_decode(const std::string& in);

// The browser's path, or "" when there is none.
std::string find_chromium();

class Chromium {
 public:
  Chromium() = default;
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  // Starts it, with `flags` added to its command line, and connects; false
  // with error() set when that fails.
  bool start(int width = 1280, int height = 800, const std::vector<std::string>& flags = {});
  const std::string& error() const { return error_; }

  // A DevTools command, in a tab when `session` is given; its result, or a
  // json with "error" when it failed or timed out.
  json call(const std::string& method, const json& params = json::object(), const std::string& session = "",
            milliseconds timeout = milliseconds(15000));

 private:
  cmdtest::ScratchDir profile_;
  pid_t pid_ = -1;
  wstest::WsClient ws_;
  int next_id_ = 1;
  std::string error_;
};

// One tab: its DevTools session.
class Tab {
 public:
  Tab(Chromium& browser, const std::string& url);
  bool ok() const { return !session_.empty(); }

  // Runs `expression` in the page; its value (a promise's, once it settles),
  // or null when it threw or took longer than `timeout`.
  json eval(const std::string& expression,
            std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
  // A DevTools command in this tab (Network.emulateNetworkConditions, ...):
  // its result, or a json with "error" when it failed.
  json command(const std::string& method, const json& params = json::object());
  // A key as a keyboard gives it: `key` and `code` as in a KeyboardEvent,
  // `modifiers` 1 Alt, 2 Ctrl, 4 Meta, 8 Shift; `text` for one that types.
  void key(const std::string& key, const std::string& code, int key_code, int modifiers = 0,
           const std::string& text = "");
  // A key held down: its first press and then `repeats` auto-repeats, at
  // `per_second`, and its release.
  void hold(const std::string& key, const std::string& code, int key_code, int repeats, int per_second);
  // A left click at (x, y) in CSS pixels.
  void click(double x, double y);
  // An input-method composition showing `text`, then committed.
  void compose(const std::string& text);
  // The window's size in CSS pixels and its device pixels to each; the page
  // gets a resize event. `mobile` lays the page out as a phone's or a
  // tablet's browser does (the viewport tag counts, the layout may widen).
  bool emulate(int width, int height, double scale, bool mobile = false);
  // A touch screen: the page sees touch points, and taps.
  bool touch_screen();
  // A finger down and up at (x, y), as a tablet gives a tap.
  void tap(double x, double y);
  // Text as an on-screen keyboard or an input method commits it, into what
  // has the focus (nothing arrives when nothing has it).
  void insert_text(const std::string& text);
  // Makes the tab the one in front (input goes to the front tab only).
  void front();
  // The page as a PNG, and the same in base64 as the browser gives it.
  std::string screenshot();
  std::string screenshot_base64();

 private:
  Chromium& browser_;
  std::string session_;
};

}  // namespace cdp
