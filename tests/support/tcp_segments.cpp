/*
 * Finds a connection's descriptor by walking this process's own open descriptors in /proc, then
 * asks the kernel for that socket's TCP counters.
 */
#include "tests/support/tcp_segments.h"

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>

namespace wstest {

namespace {

int port_of(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  // No real port is negative, so sockets of other families never match one.
  return -1;
}

}  // namespace

int socket_between(int local_port, int peer_port) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (dirent* e = readdir(dir)) {
    int fd = std::atoi(e->d_name);
    struct stat st {};
    // The digit test drops "." and "..", which atoi turns into 0, a real descriptor.
    if (e->d_name[0] < '0' || e->d_name[0] > '9' || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage here{}, there{};
    socklen_t here_size = sizeof here, there_size = sizeof there;
    // A listening socket has the same local port but no peer, so getpeername fails and it is
    // passed over.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&here), &here_size) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&there), &there_size) != 0)
      continue;
    if (port_of(here) == local_port && port_of(there) == peer_port) {
      found = fd;
      break;
    }
  }
  closedir(dir);
  return found;
}

long data_segments_sent(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  // The kernel reports how many bytes it filled in; one that knows a shorter tcp_info would leave
  // the counter at zero, not measured.
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_data_segs_out) + sizeof info.tcpi_data_segs_out)
    return -1;
  return info.tcpi_data_segs_out;
}

}  // namespace wstest
