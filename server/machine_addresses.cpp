/*
 * Asks the operating system for the machine's interface addresses and its host name. The two
 * functions share no state, and a failed system call gives an empty result, not an error.
 */
#include "server/machine_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace web {

namespace ip = boost::asio::ip;

std::vector<ip::address> interface_addresses(AddressFamilies family, Loopback loopback) {
  std::vector<ip::address> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before the family is
    // read.
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP)) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) && loopback == Loopback::LeftOut) continue;
    if (a->ifa_addr->sa_family == AF_INET) {
      ip::address_v4::bytes_type b;
      // The bytes are already in network order, which is the order address_v4 takes them in.
      std::memcpy(b.data(), &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, b.size());
      out.push_back(ip::address_v4(b));
    } else if (family == AddressFamilies::V4AndV6 && a->ifa_addr->sa_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
      ip::address_v6::bytes_type b;
      std::memcpy(b.data(), &in6->sin6_addr, b.size());
      out.push_back(ip::address_v6(b));
    }
  }
  freeifaddrs(list);
  return out;
}

std::string machine_name() {
  // One byte is held back and stays zero, so a name cut to fit still ends.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace web
