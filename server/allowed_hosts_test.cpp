/*
 * Checks which Host header values are accepted, with the list of names given outright or derived
 * from a listening address. The first test runs one table of headers against a fixed list. The
 * next two build the list with for_listener and look at what a loopback address and a single
 * interface address bring with them. The last one calls normalised_host directly.
 */
#include "server/allowed_hosts.h"

#include <gtest/gtest.h>

namespace {

namespace ip = boost::asio::ip;

TEST(AllowedHosts, OnlyNamesOfThisServerWhateverThePort) {
  // The list is given in mixed forms on purpose: "Lab-3." has to match the header "lab-3", and
  // fd00::5 without brackets has to match "[fd00::5]:8080".
  web::AllowedHosts hosts({"school.example", "10.0.0.5", "fd00::5", "Lab-3.", "[fd00::6]"});
  struct Case {
    const char* host;
    bool ok;
  };
  const Case cases[] = {
      {"school.example", true},
      {"School.Example:8080", true},
      {"school.example.", true},  // the same name, fully qualified
      {"10.0.0.5:80", true},
      {"[fd00::5]:8080", true},
      {"[fd00:0:0:0:0:0:0:5]", true},  // the same address written out
      {"[fd00::6]", true},
      {"lab-3", true},
      {"evil.example", false},
      {"school.example.evil.example", false},
      {"evil.school.example", false},
      {"10.0.0.6", false},
      {"[fd00::7]", false},
      {"", false},
      {"school.example:", true},
      {"school.example:x", false},
      {"school example", false},
      {"school.example/", false},
      {"user@school.example", false},
      {"fd00::5", false},  // a bare v6 address is no Host
  };
  for (const Case& c : cases) EXPECT_EQ(hosts.allows(c.host), c.ok) << c.host;
}

TEST(AllowedHosts, ALoopbackListenerTakesLocalhostAndItsAddresses) {
  auto hosts = web::AllowedHosts::for_listener(ip::tcp::endpoint(ip::make_address("127.0.0.1"), 8080), {});
  for (const char* ok : {"127.0.0.1:8080", "localhost:8080", "LOCALHOST", "[::1]:8080"})
    EXPECT_TRUE(hosts.allows(ok)) << ok;
  for (const char* no : {"10.1.2.3", "evil.example:8080", "localhost.evil.example", "127.0.0.2"})
    EXPECT_FALSE(hosts.allows(no)) << no;
  // The extra name belongs to the listener it was given to: the first one still refuses it.
  auto proxied = web::AllowedHosts::for_listener(ip::tcp::endpoint(ip::make_address("127.0.0.1"), 8081),
                                                 {"school.example"});
  EXPECT_TRUE(proxied.allows("school.example"));
  EXPECT_FALSE(hosts.allows("school.example"));
}

TEST(AllowedHosts, AnAddressOfOneInterfaceTakesOnlyItAndTheMachinesName) {
  auto hosts = web::AllowedHosts::for_listener(ip::tcp::endpoint(ip::make_address("10.9.8.7"), 8080), {});
  EXPECT_TRUE(hosts.allows("10.9.8.7:8080"));
  EXPECT_FALSE(hosts.allows("localhost:8080"));  // loopback cannot reach it
  EXPECT_FALSE(hosts.allows("127.0.0.1:8080"));
}

TEST(AllowedHosts, NamesAreGivenWithoutPortOrPath) {
  for (const char* ok : {"school.example", "10.0.0.5", "fd00::5", "[fd00::5]", "lab-3."})
    EXPECT_NE(web::normalised_host(ok), "") << ok;
  // A port makes the result "" here, although allows() takes the same text as a header.
  for (const char* no : {"", "school.example:8080", "[fd00::5]:80", "a b", "school/x", "http://school"})
    EXPECT_EQ(web::normalised_host(no), "") << no;
}

}  // namespace
