// The practice page's figures (bench/RESULTS.md): the real binary serving
// on loopback, headless Chromium opening its pages.
//   - the module's size, and compressed (gzip -9);
//   - the first load of /practice/ on an emulated slow link (1.6 Mbit/s
//     down, 150 ms), in a fresh profile, to the start menu on the screen,
//     beside the classroom page / on the same link (the reference);
//   - the start of /practice/ from its service worker's store, on the same
//     link and with no network at all;
//   - a key's time from the keydown to the screen's change, in the module,
//     beside the same key over loopback to the server (the reference).
// Each figure the median of RUNS runs (5); the ratios are of medians.
//   solnika_practice_bench SOLNIKA MODULE_DIR [RUNS]
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/chromium.h"
#include "tests/support/commands.h"

namespace {

using cdp::json;
using Clock = std::chrono::steady_clock;

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), n);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  int port = ntohs(a.sin_port);
  close(fd);
  return port;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The start menu's first button on the screen.
constexpr const char* kMenuShown =
    "document.getElementById('screen').textContent.includes('（ｘ＋ａ）（ｘ＋ｂ）型')";

// Milliseconds from Page.navigate to the start menu on the screen.
double load_ms(cdp::Tab& tab, const std::string& url) {
  auto began = Clock::now();
  tab.command("Page.navigate", {{"url", url}});
  while (tab.eval(kMenuShown) != true) {
    if (Clock::now() - began > std::chrono::seconds(60)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

void slow_link(cdp::Tab& tab, bool offline = false) {
  tab.command("Network.enable");
  // 1.6 Mbit/s is 200 000 bytes a second; the same up.
  tab.command(
      "Network.emulateNetworkConditions",
      {{"offline", offline}, {"latency", 150}, {"downloadThroughput", 200000}, {"uploadThroughput", 200000}});
}

// Each key's milliseconds from its keydown to the first change of the
// screen's cells, measured in the page; Tab on the start menu, which moves
// the focus between two buttons and back.
constexpr const char* kKeyTimes = R"((async () => {
  const ask = document.getElementById('ask');
  if (!ask.hidden) document.getElementById('name-skip').click();
  await new Promise((r) => setTimeout(r, 300));
  const screen = document.getElementById('screen');
  const times = [];
  for (let i = 0; i < 60; i++) {
    const changed = new Promise((r) => {
      const o = new MutationObserver(() => { o.disconnect(); r(performance.now()); });
      o.observe(screen, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    const t0 = performance.now();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', code: 'Tab', keyCode: 9, bubbles: true, cancelable: true }));
    times.push((await changed) - t0);
    await new Promise((r) => setTimeout(r, 30));
  }
  return times.slice(10);
})())";

std::vector<double> key_ms(cdp::Chromium& browser, const std::string& url) {
  cdp::Tab tab(browser, url);
  auto began = Clock::now();
  while (tab.eval(kMenuShown) != true && Clock::now() - began < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  json t = tab.eval(kKeyTimes, std::chrono::milliseconds(60000));
  std::vector<double> v;
  if (t.is_array())
    for (const json& x : t) v.push_back(x.get<double>());
  return v;
}

std::size_t gzipped(const std::string& file) { return cmdtest::run({"gzip", "-9", "-c", file}).out.size(); }

std::string fixed(double v, int digits = 0) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: solnika_practice_bench SOLNIKA MODULE_DIR [RUNS]\n");
    return 2;
  }
  const std::string binary = argv[1], module_dir = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int port = free_port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  pid_t server = fork();
  if (server == 0) {
    std::string address = "127.0.0.1:" + std::to_string(port);
    execl(binary.c_str(), binary.c_str(), "--serve", address.c_str(), "--mute", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::vector<double> first_practice, first_classroom, stored_slow, stored_offline;
  for (int i = 0; i < runs; ++i) {
    // A fresh profile each run: nothing cached, no worker.
    cdp::Chromium browser;
    if (!browser.start()) {
      std::fprintf(stderr, "%s\n", browser.error().c_str());
      return 2;
    }
    {
      cdp::Tab tab(browser, "about:blank");
      slow_link(tab);
      first_classroom.push_back(load_ms(tab, base + "/"));
    }
    cdp::Tab tab(browser, "about:blank");
    slow_link(tab);
    first_practice.push_back(load_ms(tab, base + "/practice/"));
    tab.eval("navigator.serviceWorker.ready.then(() => true)", std::chrono::milliseconds(30000));
    tab.command("Page.navigate", {{"url", "about:blank"}});
    stored_slow.push_back(load_ms(tab, base + "/practice/"));
    tab.command("Page.navigate", {{"url", "about:blank"}});
    slow_link(tab, true);
    stored_offline.push_back(load_ms(tab, base + "/practice/"));
  }
  std::vector<double> key_module, key_server;
  {
    cdp::Chromium browser;
    if (!browser.start()) return 2;
    key_module = key_ms(browser, base + "/practice/");
    key_server = key_ms(browser, base + "/");
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  const std::string wasm = module_dir + "/practice.wasm", js = module_dir + "/practice.js";
  double wasm_size = static_cast<double>(std::filesystem::file_size(wasm));
  double js_size = static_cast<double>(std::filesystem::file_size(js));
  double fp = median(first_practice), fc = median(first_classroom);
  double km = median(key_module), ks = median(key_server);
  std::printf("| figure | practice page | reference | ratio |\n|---|---|---|---|\n");
  std::printf("| module size, practice.wasm + practice.js (bytes) | %s + %s | | |\n",
              fixed(wasm_size).c_str(), fixed(js_size).c_str());
  std::printf("| the same, gzip -9 (bytes) | %zu + %zu | | |\n", gzipped(wasm), gzipped(js));
  std::printf(
      "| first load to the start menu, 1.6 Mbit/s and 150 ms, fresh profile (ms) | %s | %s (classroom page "
      "/) | %s× |\n",
      fixed(fp).c_str(), fixed(fc).c_str(), fixed(fp / fc, 2).c_str());
  std::printf("| start from the service worker's store, same link (ms) | %s | %s (its first load) | %s× |\n",
              fixed(median(stored_slow)).c_str(), fixed(fp).c_str(),
              fixed(median(stored_slow) / fp, 2).c_str());
  std::printf("| start from the service worker's store, offline (ms) | %s | %s (its first load) | %s× |\n",
              fixed(median(stored_offline)).c_str(), fixed(fp).c_str(),
              fixed(median(stored_offline) / fp, 2).c_str());
  std::printf(
      "| a Tab from keydown to the screen's change, median of %zu (ms) | %s (module) | %s (server on "
      "loopback) | %s× |\n",
      key_module.size(), fixed(km, 2).c_str(), fixed(ks, 2).c_str(), fixed(ks > 0 ? km / ks : 0, 2).c_str());
  return 0;
}
