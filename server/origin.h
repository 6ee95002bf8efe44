// A WebSocket is opened only by the page this server served: its Origin
// must name the host the request was sent to.
#pragma once

#include <string>
#include <string_view>

namespace web {

// "name", "name:port", "[v6]" or "[v6]:port" split into its host (lower
// case, a v6 address with its brackets) and its port (no leading zeros, ""
// when none is given); false for anything else.
bool parse_authority(std::string_view authority, std::string& host, std::string& port);

// Origin "http://host[:port]" or "https://host[:port]" against Host
// "host[:port]": the same host (letters of either case) and the same port,
// a missing port being the scheme's default. "null", other schemes, paths
// and user names never match.
bool origin_matches_host(std::string_view origin, std::string_view host);

}  // namespace web
