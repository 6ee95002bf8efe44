/*
 * Turns the address a server listens on into links to the teacher's page: page_addresses picks the
 * hosts, teacher_urls adds port, class path and key.
 */
#include "server/teacher_addresses.h"

#include "server/machine_addresses.h"

namespace web {

namespace ip = boost::asio::ip;

std::vector<ip::address> page_addresses(const ip::address& listen, const std::vector<ip::address>& machine) {
  std::vector<ip::address> at;
  if (listen.is_unspecified()) {
    for (const ip::address& a : machine)
      if (!a.is_loopback()) at.push_back(a);
    // Pushed whatever `machine` holds, so the list is never empty.
    at.push_back(listen.is_v6() ? ip::address(ip::address_v6::loopback())
                                : ip::address(ip::address_v4::loopback()));
  } else {
    at.push_back(listen);
  }
  return at;
}

std::vector<std::string> teacher_urls(const ServeOptions& where, const std::vector<ip::address>& machine,
                                      const std::string& class_code, const TeacherKey& key) {
  // make_address takes a literal IP address and throws on a host name.
  const std::vector<ip::address> at = page_addresses(ip::make_address(where.host), machine);
  // Class "ab" gives "c/ab/teacher#" and the key, which the browser keeps out of its request.
  const std::string page = (class_code.empty() ? "" : "c/" + class_code + "/") + "teacher#" + key.hex();
  std::vector<std::string> urls;
  for (const ip::address& a : at)
    urls.push_back(page_url(a.to_string(), static_cast<unsigned short>(where.port), a.is_v6()) + page);
  return urls;
}

}  // namespace web
