#include "server/origin.h"

#include <cctype>
#include <string>

namespace web {

namespace {

struct HostPort {
  std::string host, port;
};

bool valid_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// "name", "name:port", "[v6]" or "[v6]:port"; false for anything else.
bool split_authority(std::string_view a, HostPort& out) {
  if (a.empty()) return false;
  std::string_view host, port;
  if (a.front() == '[') {
    std::size_t close = a.find(']');
    if (close == std::string_view::npos) return false;
    host = a.substr(0, close + 1);
    std::string_view rest = a.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
    for (char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  } else {
    std::size_t colon = a.find(':');
    host = a.substr(0, colon);
    if (colon != std::string_view::npos) port = a.substr(colon + 1);
    if (host.empty()) return false;
    for (char c : host)
      if (!valid_host_char(c)) return false;
  }
  if (port.size() > 5) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out.host.clear();
  for (char c : host) out.host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  out.port = std::string(port);
  while (out.port.size() > 1 && out.port.front() == '0') out.port.erase(0, 1);
  return true;
}

}  // namespace

bool origin_matches_host(std::string_view origin, std::string_view host) {
  std::string_view default_port;
  if (origin.substr(0, 7) == "http://") {
    default_port = "80";
    origin.remove_prefix(7);
  } else if (origin.substr(0, 8) == "https://") {
    default_port = "443";
    origin.remove_prefix(8);
  } else {
    return false;
  }
  HostPort o, h;
  if (!split_authority(origin, o) || !split_authority(host, h)) return false;
  if (o.port.empty()) o.port = default_port;
  if (h.port.empty()) h.port = default_port;
  return o.host == h.host && o.port == h.port;
}

}  // namespace web
