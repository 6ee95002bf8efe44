/*
 * Builds the list of host names a server answers to and checks a request's Host value against it.
 * Stored names and incoming values both pass through normalised_host(), so allows() needs only
 * string equality. The list is filled in the constructor, which also drops unusable names and
 * duplicates, and for_listener() relies on that when it gathers names freely.
 */
#include "server/allowed_hosts.h"

#include <algorithm>

#include "server/machine_addresses.h"
#include "server/origin.h"

namespace web {

namespace ip = boost::asio::ip;

namespace {

std::string address_text(const ip::address& a) {
  if (a.is_v6()) {
    ip::address_v6 v6 = a.to_v6();
    if (v6.is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, v6).to_string();
    return "[" + v6.to_string() + "]";
  }
  return a.to_string();
}

}  // namespace

std::string normalised_host(std::string_view text) {
  std::string host, port;
  // A bare IPv6 address, as --allow-host may give it.
  boost::system::error_code ec;
  ip::address bare = ip::make_address(std::string(text), ec);
  // fd00::5 returns here as [fd00::5]; a bare IPv4 address goes on to the parse below.
  if (!ec && bare.is_v6()) return address_text(bare);
  // A text with a port gives "", which is why allows() splits the port off first.
  if (!parse_authority(text, host, port) || !port.empty()) return "";
  if (host.front() == '[') {
    ip::address a = ip::make_address(host.substr(1, host.size() - 2), ec);
    return ec || !a.is_v6() ? "" : address_text(a);
  }
  // The size check keeps a lone "." from becoming empty.
  if (host.size() > 1 && host.back() == '.') host.pop_back();
  return host;
}

AllowedHosts::AllowedHosts(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    std::string h = normalised_host(n);
    if (!h.empty() && std::find(names_.begin(), names_.end(), h) == names_.end()) names_.push_back(h);
  }
}

AllowedHosts AllowedHosts::for_listener(const ip::tcp::endpoint& listen,
                                        const std::vector<std::string>& extra) {
  std::vector<std::string> names = extra;
  const ip::address& a = listen.address();
  names.push_back(address_text(a));
  if (a.is_loopback() || a.is_unspecified()) {
    names.push_back("localhost");
    names.push_back("127.0.0.1");
    names.push_back("[::1]");
  }
  if (a.is_unspecified())
    for (const ip::address& own :
         interface_addresses(a.is_v6() ? AddressFamilies::V4AndV6 : AddressFamilies::V4, Loopback::Included))
      names.push_back(address_text(own));
  std::string name = machine_name();
  if (!name.empty()) names.push_back(name);
  return AllowedHosts(names);
}

bool AllowedHosts::allows(std::string_view host_header) const {
  std::string host, port;
  if (!parse_authority(host_header, host, port)) return false;
  std::string h = normalised_host(host);
  return !h.empty() && std::find(names_.begin(), names_.end(), h) != names_.end();
}

}  // namespace web
