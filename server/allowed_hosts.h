// The names a request may give in its Host header: only names of this
// server. A page of another site whose name was pointed at this machine
// (DNS rebinding) sends its own name there, and gets nothing.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class AllowedHosts {
 public:
  // Exactly these names and addresses ("school.example", "10.0.0.5",
  // "[fd00::5]"); letters of either case.
  explicit AllowedHosts(const std::vector<std::string>& names);
  // The names of a server listening at `listen`: its address; on a loopback
  // address also localhost and the other loopback address; on every
  // interface (0.0.0.0, [::]) also the addresses of the machine's
  // interfaces, loopback among them, and localhost; always the machine's
  // name; and the `extra` names (--allow-host).
  static AllowedHosts for_listener(const boost::asio::ip::tcp::endpoint& listen,
                                   const std::vector<std::string>& extra);

  // Whether a Host header value names this server; its port does not
  // matter (a proxy in front may listen on another port). A name with one
  // trailing dot is the same name.
  bool allows(std::string_view host_header) const;

 private:
  std::vector<std::string> names_;  // each as normalised() gives it
};

// A host name or address as compared: lower case, one trailing dot
// dropped, an IPv6 address in brackets in its shortest form; "" when it
// is neither a name nor an address.
std::string normalised_host(std::string_view host);

}  // namespace web
