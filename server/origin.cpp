/*
 * Decides whether an Origin header names the same host and port as the Host header. The scheme is
 * taken off the Origin first and sets the default port. Both remainders then go through
 * parse_authority, which brings them to one form, so plain string comparison is enough at the end.
 */
#include "server/origin.h"

#include <cctype>
#include <string>

namespace web {

namespace {

bool valid_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool parse_authority(std::string_view a, std::string& out_host, std::string& out_port) {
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
    // The first colon splits, so a v6 address without brackets fails: "fd00::5" leaves ":5" as its
    // port, which is not all digits.
    std::size_t colon = a.find(':');
    host = a.substr(0, colon);
    if (colon != std::string_view::npos) port = a.substr(colon + 1);
    if (host.empty()) return false;
    for (char c : host)
      if (!valid_host_char(c)) return false;
  }
  // Leading zeros count towards the five: "08080" passes, "008080" does not.
  if (port.size() > 5) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // The outputs are written only after every check, so a refused authority leaves them untouched.
  out_host.clear();
  for (char c : host) out_host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  out_port = std::string(port);
  while (out_port.size() > 1 && out_port.front() == '0') out_port.erase(0, 1);
  return true;
}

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
  std::string origin_host, origin_port, host_host, host_port;
  if (!parse_authority(origin, origin_host, origin_port) || !parse_authority(host, host_host, host_port))
    return false;
  // A Host header carries no scheme, so the Origin's default fills in both sides.
  if (origin_port.empty()) origin_port = default_port;
  if (host_port.empty()) host_port = default_port;
  return origin_host == host_host && origin_port == host_port;
}

}  // namespace web
