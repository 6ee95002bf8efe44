/*
 * Prepares what brings pupils to a class: page addresses, the message carrying them with a QR
 * code, and a JSON answer with the title. The order of the addresses matters, because
 * class_message() encodes the first one, and origin_first() decides which that is.
 */
#include "server/class_address.h"

#include <nlohmann/json.hpp>

#include "server/machine_addresses.h"
#include "server/qr_text.h"
#include "server/teacher_addresses.h"

namespace web {

std::vector<std::string> pupil_urls(const boost::asio::ip::tcp::endpoint& bound,
                                    const std::vector<boost::asio::ip::address>& machine,
                                    const std::string& class_code) {
  const std::string page = class_code.empty() ? "" : "c/" + class_code + "/";
  std::vector<std::string> urls;
  for (const auto& a : page_addresses(bound.address(), machine))
    urls.push_back(page_url(a.to_string(), bound.port(), a.is_v6()) + page);
  return urls;
}

namespace {

// The host of "scheme://host[:port]", without the brackets of an IPv6 address.
std::string host_of(const std::string& origin) {
  std::size_t at = origin.find("://");
  if (at == std::string::npos) return "";
  std::string rest = origin.substr(at + 3);
  // For "[::1]:8080" the bracket is found at 4, so three characters from position 1 give "::1".
  if (rest.starts_with("[")) return rest.substr(1, rest.find(']') - 1);
  return rest.substr(0, rest.find(':'));
}

bool loopback(const std::string& host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  boost::asio::ip::address a = boost::asio::ip::make_address(host, ec);
  // A name that does not parse as an address counts as not loopback; it is not looked up.
  return !ec && a.is_loopback();
}

}  // namespace

std::vector<std::string> origin_first(const std::string& origin, std::vector<std::string> urls,
                                      const std::string& class_code) {
  const std::string host = host_of(origin);
  // An origin without "://" gives an empty host and leaves the list as it was. A loopback address
  // would lead a tablet to itself.
  if (host.empty() || loopback(host)) return urls;
  const std::string mine = origin + "/" + (class_code.empty() ? "" : "c/" + class_code + "/");
  // Erasing before inserting moves an address already listed to the front instead of showing it
  // twice; only identical text matches.
  std::erase(urls, mine);
  urls.insert(urls.begin(), mine);
  return urls;
}

std::string class_message(const std::string& class_code, const std::string& title,
                          const std::vector<std::string>& addresses) {
  using json = nlohmann::ordered_json;
  json qr = json::array();
  // Without addresses there is no front() to read, and "qr" stays an empty array.
  if (!addresses.empty())
    for (const std::vector<bool>& row : qr_modules(addresses.front())) {
      std::string line;
      for (bool dark : row) line += dark ? '1' : '0';
      qr.push_back(std::move(line));
    }
  // The replace handler turns invalid UTF-8 in the title into U+FFFD, where the default one would
  // throw.
  return json{
      {"type", "class"}, {"class", class_code}, {"title", title}, {"addresses", addresses}, {"qr", qr}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

Response title_response(const Request& req, const std::string& title) {
  if (req.method() != http::verb::get && req.method() != http::verb::head) return answer(req);
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  res.set(http::field::content_type, "application/json; charset=utf-8");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() =
      nlohmann::json{{"title", title}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  res.prepare_payload();
  // Cleared only after prepare_payload(), so a HEAD answer keeps the Content-Length of the GET
  // body.
  if (req.method() == http::verb::head) res.body().clear();
  return res;
}

}  // namespace web
