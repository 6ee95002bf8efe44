// What the kernel counts of a TCP connection of this process: which of its
// descriptors is the server's end of a connection, and how many segments
// with data that end has sent. Apart from the Asio headers, whose TCP
// header lacks these counts.
#pragma once

namespace wstest {

// The descriptor of this process's socket bound to `local_port` whose peer
// is at `peer_port` (on loopback); -1 when there is none.
int socket_between(int local_port, int peer_port);
// The segments carrying data the socket has sent; -1 when it cannot be read.
long data_segments_sent(int fd);

}  // namespace wstest
