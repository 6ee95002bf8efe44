// The class's address for the teacher's page: at the machine's own
// addresses when the server listens on every network, the loopback last;
// the QR code in the message is the first address's.
#include "server/class_address.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/qr_text.h"

namespace {

namespace ip = boost::asio::ip;
using tcp = ip::tcp;

TEST(ClassAddress, ThePupilsPageAtTheMachinesAddressesOrTheOneItListensAt) {
  const std::vector<ip::address> machine = {ip::make_address("192.168.1.20"), ip::make_address("127.0.0.1"),
                                            ip::make_address("10.0.0.5")};
  struct Case {
    const char* listen;
    const char* code;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"0.0.0.0",
       "3-1",
       {"http://192.168.1.20:8080/c/3-1/", "http://10.0.0.5:8080/c/3-1/", "http://127.0.0.1:8080/c/3-1/"}},
      {"0.0.0.0", "", {"http://192.168.1.20:8080/", "http://10.0.0.5:8080/", "http://127.0.0.1:8080/"}},
      {"192.168.1.20", "A", {"http://192.168.1.20:8080/c/A/"}},
      {"::1", "A", {"http://[::1]:8080/c/A/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listen) + " " + c.code);
    EXPECT_EQ(web::pupil_urls(tcp::endpoint(ip::make_address(c.listen), 8080), machine, c.code), c.want);
  }
}

// Reached by another name than the loopback (the school's name for the
// machine, a proxy's), the teacher's own origin is where pupils go first.
TEST(ClassAddress, TheTeachersOwnOriginFirstUnlessItIsTheLoopback) {
  const std::vector<std::string> machine = {"http://192.168.1.20:8080/c/3-1/",
                                            "http://127.0.0.1:8080/c/3-1/"};
  struct Case {
    const char* origin;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"https://drill.school.example", {"https://drill.school.example/c/3-1/", machine[0], machine[1]}},
      {"http://192.168.1.20:8080", machine},  // one of the machine's own: not twice
      {"http://127.0.0.1:8080", machine},
      {"http://localhost:8080", machine},
      {"http://[::1]:8080", machine},
      {"http://[fd00::5]:8080", {"http://[fd00::5]:8080/c/3-1/", machine[0], machine[1]}},
      {"", machine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(web::origin_first(c.origin, machine, "3-1"), c.want);
  }
  EXPECT_EQ(web::origin_first("http://drill.school.example", {}, ""),
            (std::vector<std::string>{"http://drill.school.example/"}));
}

TEST(ClassAddress, TheMessageCarriesTheFirstAddressesCode) {
  const std::vector<std::string> at = {"http://192.168.1.20:8080/c/3-1/", "http://127.0.0.1:8080/c/3-1/"};
  nlohmann::json m = nlohmann::json::parse(web::class_message("3-1", "３年１組", at));
  EXPECT_EQ(m["type"], "class");
  EXPECT_EQ(m["title"], "３年１組");
  EXPECT_EQ(m["addresses"], nlohmann::json(at));
  std::vector<std::vector<bool>> modules = web::qr_modules(at.front());
  ASSERT_EQ(m["qr"].size(), modules.size());
  for (std::size_t y = 0; y < modules.size(); ++y) {
    std::string row;
    for (bool dark : modules[y]) row += dark ? '1' : '0';
    EXPECT_EQ(m["qr"][y], row) << y;
  }
  EXPECT_EQ(nlohmann::json::parse(web::class_message("", "", {}))["qr"], nlohmann::json::array());
}

}  // namespace
