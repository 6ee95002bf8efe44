// What a teacher's page shows so that pupils join the class: the pupils'
// page of the class at the machine's own addresses, a QR code of the first
// to point a tablet's camera at, and the class's name beside its code.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <vector>

#include "server/http_pages.h"

namespace web {

// "http://ADDR:PORT/c/CODE/" ("/" for the default class) for a server
// bound at `bound`, at each of `machine` when it listens on every network
// (the loopback last).
std::vector<std::string> pupil_urls(const boost::asio::ip::tcp::endpoint& bound,
                                    const std::vector<boost::asio::ip::address>& machine,
                                    const std::string& class_code);

// `urls` with the pupils' page at `origin` (the teacher's page's own
// scheme, host and port, as its socket's Origin gives them) first, when
// that host is not the loopback: reached by the school's name for the
// machine, or through a proxy, that is the address the pupils open too.
std::vector<std::string> origin_first(const std::string& origin, std::vector<std::string> urls,
                                      const std::string& class_code);

// The class message of the teacher's protocol (server/PROTOCOL.md), the QR
// code's modules of the first address as rows of "1" (dark) and "0".
std::string class_message(const std::string& class_code, const std::string& title,
                          const std::vector<std::string>& addresses);

// The answer to the pupils' page's GET of class.json beside it:
// {"title": "..."}, never cached, so that a page loaded again shows the
// name the teacher set meanwhile.
Response title_response(const Request& req, const std::string& title);

}  // namespace web
