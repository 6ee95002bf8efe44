// The addresses of the teacher's page of a server, with its key: what
// `solnika --teacher-url` prints for the administrator.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <vector>

#include "server/serve_options.h"
#include "teacher/teacher_key.h"

namespace web {

// Where a browser reaches a server listening at `listen`: on every network
// (0.0.0.0, [::]) each of `machine` that is not a loopback, then the
// loopback; else its one address.
std::vector<boost::asio::ip::address> page_addresses(const boost::asio::ip::address& listen,
                                                     const std::vector<boost::asio::ip::address>& machine);

// The teacher's page of class `class_code` ("" the default class) of a
// server started with `where`: on every network (0.0.0.0, [::]) at each
// of `machine` (the addresses of the machine's interfaces) and at the
// loopback, else at its one address; each "http://.../teacher#KEY".
std::vector<std::string> teacher_urls(const ServeOptions& where,
                                      const std::vector<boost::asio::ip::address>& machine,
                                      const std::string& class_code, const TeacherKey& key);

}  // namespace web
