// The addresses and the name of this machine, read once at start-up.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <vector>

namespace web {

// Which addresses of the machine's interfaces are meant.
enum class AddressFamilies { V4, V4AndV6 };
enum class Loopback { LeftOut, Included };

// The addresses of the interfaces that are up, never link-local ones (a
// browser cannot name them in a URL without a zone).
std::vector<boost::asio::ip::address> interface_addresses(AddressFamilies family, Loopback loopback);

// "http://HOST:PORT/", an IPv6 address in brackets.
inline std::string page_url(const std::string& host, unsigned short port, bool v6) {
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// The machine's host name, "" when it has none.
std::string machine_name();

}  // namespace web
