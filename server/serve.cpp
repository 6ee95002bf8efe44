#include "server/serve.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "server/server.h"

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string url(const std::string& host, unsigned short port, bool v6) {
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// The machine's own addresses that pupils can reach, for an address that
// listens on every interface.
std::vector<std::string> interface_addresses(bool v6) {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
    char buf[INET6_ADDRSTRLEN];
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
      out.push_back(url(buf, 0, false));
    } else if (v6 && a->ifa_addr->sa_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
      inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
      out.push_back(url(buf, 0, true));
    }
  }
  freeifaddrs(list);
  return out;
}

}  // namespace

int serve(const ServeOptions& options, bool mute) {
  std::signal(SIGPIPE, SIG_IGN);
  // A socket per session and per page load: as many descriptors as allowed.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  net::io_context io(1);
  ServerConfig config;
  config.limits = options.limits;
  config.mute = mute;
  tcp::endpoint at(net::ip::make_address(options.host), static_cast<unsigned short>(options.port));
  std::unique_ptr<Server> server;
  try {
    server = std::make_unique<Server>(io, at, config);
  } catch (const boost::system::system_error& e) {
    std::fprintf(stderr, "solnika: cannot listen on %s: %s\n", options.host.c_str(),
                 e.code().message().c_str());
    return 1;
  }
  tcp::endpoint bound = server->endpoint();
  unsigned short port = bound.port();
  bool v6 = bound.address().is_v6();
  std::printf("solnika: serving the drill; open %s in a browser\n", url(options.host, port, v6).c_str());
  if (bound.address().is_unspecified()) {
    std::printf("solnika: every network of this machine can reach it, at:\n");
    for (std::string u : interface_addresses(v6)) {
      u.replace(u.rfind(":0/"), 3, ":" + std::to_string(port) + "/");
      std::printf("  %s\n", u.c_str());
    }
  }
  std::printf("solnika: Ctrl+C or SIGTERM stops it\n");
  std::fflush(stdout);

  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (ec) return;
    std::printf("solnika: stopping, closing %zu sessions\n", server->sessions());
    std::fflush(stdout);
    server->stop([&] {
      signals.cancel();
      io.stop();
    });
  });
  server->start();
  io.run();
  std::printf("solnika: stopped\n");
  return 0;
}

}  // namespace web
