// The history's figures (bench/RESULTS.md): a class of 40 over a term of
// 60 days (about 200 000 展開 rows, tests/support/term_record.h), the real
// binary serving it on loopback, headless Chromium on the teacher's page.
//   - building the history in the server's own code, without HTTP: the
//     rows read and summed (record/record_history.h), and the JSON written;
//   - the page's fetch of /c/3-1/teacher/history.json, to its last byte;
//   - the press of 記録を見る to every chart and table on the page, and to
//     the frame after (painted).
// Each figure the median of RUNS runs (5), the first run left out.
//   solnika_history_bench SOLNIKA [RUNS]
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

#include "record/record_history.h"
#include "teacher/history_json.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/term_record.h"

namespace {

using cdp::json;
using Clock = std::chrono::steady_clock;

// Port 0, left by the zeroed address, has the kernel pick a free one, which getsockname reads
// back. The socket is closed before the return so that the server started later can bind that
// number itself.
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

// Takes a copy, so sorting leaves the caller's list in run order. An even count gives the upper of
// the two middle values: of 4 runs, index 2, the third smallest. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// From the press to the page's word that all is drawn, and to the frame after.
constexpr const char* kShow = R"((async () => {
  const box = document.getElementById('history');
  document.getElementById('history-days').value = '91';
  const shown = new Promise((r) => {
    const o = new MutationObserver(() => { if (box.dataset.state === 'shown') { o.disconnect(); r(); } });
    o.observe(box, { attributes: true });
  });
  const t0 = performance.now();
  document.getElementById('history-show').click();
  await shown;
  const t1 = performance.now();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return [t1 - t0, performance.now() - t0, document.querySelectorAll('#history svg').length,
          document.querySelectorAll('#history td').length];
})())";

// With the default of 0 digits a time is rounded to whole milliseconds: 12.6 becomes "13".
std::string fixed(double v, int digits = 0) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

// Returns 2 on wrong usage or when the browser does not start, 1 when the page gives no figures, 0
// once the table is printed.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: solnika_history_bench SOLNIKA [RUNS]\n");
    return 2;
  }
  const std::string binary = argv[1];
  // atoi gives 0 for text that is no number, which max raises to 1, so at least one run is kept
  // and the medians and counts below have values.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db", key_file = dir.path() + "/teacher.key";
  termrecord::Term term;
  // The term ends today because the page asks for the days up to now; its 60 days then fall within
  // the 91 asked for.
  term.last_day_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::int64_t rows = termrecord::write(file, term);

  // In the server's code, without HTTP.
  std::vector<double> read_ms, json_ms;
  std::size_t json_bytes = 0;
  // One turn more than `runs`: with 5, six turns are made and turn 0 is dropped.
  for (int i = 0; i <= runs; ++i) {
    auto t0 = Clock::now();
    web::history::Span span = web::history::last_days(term.last_day_ms, 91);
    // Opened anew each turn and inside the time taken, so opening the record counts as reading.
    web::RecordReader reader(file);
    web::history::History h = web::read_history(reader, term.class_code, span);
    double read = ms_since(t0);
    auto t1 = Clock::now();
    // The time covers both building the JSON value and turning it into text.
    std::string text = web::history_json(h, term.class_code, span).dump();
    double written = ms_since(t1);
    json_bytes = text.size();
    if (i == 0) continue;
    read_ms.push_back(read);
    json_ms.push_back(written);
  }

  const int port = free_port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  pid_t server = fork();
  if (server == 0) {
    execl(binary.c_str(), binary.c_str(), "--serve", address.c_str(), "--mute", "--records", file.c_str(),
          "--teacher-key-file", key_file.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit ends the child without flushing the output buffers it
    // shares in copy with the parent.
    _exit(127);
  }
  // Gives the server time to listen and to have its key file in place, which is read next.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string key = cmdtest::read_file(key_file).substr(0, 32);
  std::vector<double> fetch_ms, shown_ms, painted_ms;
  json counts;
  {
    // The block closes the tab and then the browser before the server is stopped.
    cdp::Chromium browser;
    if (!browser.start(1366, 900)) {
      std::fprintf(stderr, "%s\n", browser.error().c_str());
      kill(server, SIGTERM);
      return 2;
    }
    // The key stands after the #, a part of the address that browsers do not send in the request.
    cdp::Tab tab(browser, "http://" + address + "/c/3-1/teacher#" + key);
    auto began = Clock::now();
    // Anything but a JSON true, an error included, means not ready yet. After 20 s the loop gives
    // up and the runs begin regardless.
    while (tab.eval("!document.getElementById('history').hidden") != true && ms_since(began) < 20000)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Timed by the page's own clock, so the trip of the eval itself is left out; no-store keeps
    // the browser's cache from answering.
    const std::string fetch =
        "(async () => { const t0 = performance.now(); const r = await "
        "fetch('/c/3-1/teacher/history.json?days=91', "
        "{ headers: { Authorization: 'Bearer " +
        key + "' }, cache: 'no-store' }); await r.text(); return performance.now() - t0; })()";
    for (int i = 0; i <= runs; ++i) {
      json f = tab.eval(fetch, std::chrono::milliseconds(60000));
      // The script starts its observer before the click, so the change to 'shown' cannot be
      // missed. Its second animation frame callback runs only after the first frame has been
      // drawn.
      json s = tab.eval(kShow, std::chrono::milliseconds(60000));
      // Checked before the get calls below, which throw on a value of another type.
      if (!f.is_number() || !s.is_array()) {
        std::fprintf(stderr, "the page did not answer\n");
        kill(server, SIGTERM);
        return 1;
      }
      if (i == 0) continue;
      fetch_ms.push_back(f.get<double>());
      shown_ms.push_back(s[0].get<double>());
      painted_ms.push_back(s[1].get<double>());
      // Charts, then table cells; each run overwrites them, so the last run's are printed.
      counts = {s[2], s[3]};
    }
  }
  kill(server, SIGTERM);
  // Waits for the server to end, so the file size printed below is taken after its last write.
  waitpid(server, nullptr, 0);

  std::printf("| figure | median of %d (ms) |\n|---|---|\n", runs);
  std::printf("| the record's rows read and summed, in the server's code | %s |\n",
              fixed(median(read_ms)).c_str());
  std::printf("| the JSON written (%zu bytes) | %s |\n", json_bytes, fixed(median(json_ms)).c_str());
  std::printf("| the page's fetch of history.json, to its last byte | %s |\n",
              fixed(median(fetch_ms)).c_str());
  std::printf("| the press of the button to every chart and table on the page | %s |\n",
              fixed(median(shown_ms)).c_str());
  std::printf("| the same, to the frame after (painted) | %s |\n", fixed(median(painted_ms)).c_str());
  std::printf(
      "\n%lld rows, %s pupils, %d days; %s charts and %s table cells drawn; the record file %ju bytes.\n",
      static_cast<long long>(rows), std::to_string(term.pupils).c_str(), term.days, counts[0].dump().c_str(),
      counts[1].dump().c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
  return 0;
}
