// The refusal log on its own, with a stopped clock: one line for the first
// refusal of a kind from an address, the rest counted and said once their
// window is over, and nothing from the request but its names, made safe.
#include "server/refusal_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless.h"

namespace {

using web::Refusal;
namespace ip = boost::asio::ip;

struct Logged {
  std::vector<std::string> lines;
  std::shared_ptr<rt::FixedClock> clock = std::make_shared<rt::FixedClock>();
  web::RefusalLog log{[this](const std::string& l) { lines.push_back(l); }, clock, std::chrono::seconds(60),
                      2};
  void after_seconds(int s) { clock->ms += 1000LL * s; }
};

const ip::address kPupil = ip::make_address("192.0.2.7");
const ip::address kOther = ip::make_address("2001:db8::1");

TEST(RefusalLog, TheFirstOfAKindFromAnAddressIsSaidAtOnceTheRestCountedTillTheWindowIsOver) {
  Logged l;
  for (int i = 0; i < 5; ++i) l.log.note(Refusal::kHost, kPupil, "192.168.1.5:8080");
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(
      l.lines[0],
      "solnika: refused a request from 192.0.2.7 (421, host name '192.168.1.5:8080' is not this server's); "
      "if it is a right name, add it with --allow-host");
  l.after_seconds(30);
  EXPECT_TRUE(l.log.flush(false)) << "counts wait for the window's end";
  EXPECT_EQ(l.lines.size(), 1u);
  l.after_seconds(31);
  EXPECT_FALSE(l.log.flush(false));
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[1], "solnika: 192.0.2.7: 4 more of the same (421, host name) in 61 seconds");
  // A window later, the next one is news again.
  l.log.note(Refusal::kHost, kPupil, "192.168.1.5:8080");
  EXPECT_EQ(l.lines.size(), 3u);
}

TEST(RefusalLog, EachKindAndAddressHasItsOwnLine) {
  Logged l;
  l.log.note(Refusal::kOrigin, kPupil, "http://elsewhere.example");
  l.log.note(Refusal::kTeacherKey, kPupil);
  l.log.note(Refusal::kOrigin, kPupil, "http://elsewhere.example");
  const std::vector<std::string> want = {
      "solnika: refused a WebSocket from 192.0.2.7 (403, a page of another site, 'http://elsewhere.example')",
      "solnika: refused the teacher's page from 192.0.2.7 (4403, a wrong key)"};
  EXPECT_EQ(l.lines, want);
  l.log.flush(true);  // the stop says every count left
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_EQ(l.lines[2], "solnika: 192.0.2.7: 1 more of the same (403, another site) in 0 seconds");
}

TEST(RefusalLog, TabsEndedForARuleNameTheLimit) {
  Logged l;
  l.log.note(Refusal::kTooManyEvents, kOther, {}, 40);
  l.log.note(Refusal::kTooLarge, kPupil, {}, 4096);
  const std::vector<std::string> want = {
      "solnika: ended a tab of 2001:db8::1 (over --max-events 40 events a second)",
      "solnika: ended a tab of 192.0.2.7 (a message over --max-message 4096 bytes)"};
  EXPECT_EQ(l.lines, want);
}

// A flood from many addresses cannot grow the table: beyond its size they
// are counted together.
TEST(RefusalLog, AddressesBeyondTheTablesSizeAreCountedTogether) {
  Logged l;
  for (int i = 1; i <= 5; ++i)
    l.log.note(Refusal::kFull, ip::make_address("192.0.2." + std::to_string(i)), {}, 200);
  EXPECT_EQ(l.lines.size(), 2u);
  l.after_seconds(60);
  l.log.flush(false);
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_EQ(l.lines[2], "solnika: 3 more refusals from other addresses in 60 seconds");
}

TEST(RefusalLog, ANameFromARequestIsShownPrintableAndShort) {
  const std::pair<std::string, std::string> cases[] = {
      {"school.example", "school.example"},
      {"evil\x1b[2J\r\nname", "evil?[2J??name"},
      {"名前", "??????"},
      {std::string(100, 'a'), std::string(64, 'a') + "..."},
  };
  for (const auto& [from, shown] : cases) EXPECT_EQ(web::loggable(from), shown);
}

}  // namespace
