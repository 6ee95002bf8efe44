// A WebSocket is opened only by the page this server served: its Origin
// must name the host the request was sent to.
#pragma once

#include <string_view>

namespace web {

// Origin "http://host[:port]" or "https://host[:port]" against Host
// "host[:port]": the same host (letters of either case) and the same port,
// a missing port being the scheme's default. "null", other schemes, paths
// and user names never match.
bool origin_matches_host(std::string_view origin, std::string_view host);

}  // namespace web
