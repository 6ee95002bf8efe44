/*
 * Works out the options the service would run with, reads the teacher key from the file they name
 * and prints the teacher's addresses on this machine. Each step needs the result of the one
 * before. A failure is told on stderr and returns before anything reaches stdout.
 */
#include "app/teacher_url_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/service_settings.h"
#include "runtime/messages.h"
#include "server/machine_addresses.h"
#include "server/teacher_addresses.h"

namespace app {

int print_teacher_urls(const std::string& given, const std::string& class_code) {
  using texts::Say;
  auto complain = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  const std::string settings = given.empty() ? SOLNIKA_SETTINGS : given;
  // A missing settings file is the service's defaults, as its unit reads it.
  std::string text;
  std::ifstream in(settings);
  if (in) {
    std::ostringstream all;
    all << in.rdbuf();
    // When the file does not exist, `text` stays empty and the defaults alone apply.
    text = all.str();
  } else if (errno != ENOENT) {
    complain(rt::say(Say::kBadSettings, {settings, std::strerror(errno)}));
    return 2;
  }
  const Options o = service_options(text);
  // Extra words in the settings can make the parse end in an error or another action; both are
  // refused here.
  if (o.action != Options::Action::kServe) {
    complain(rt::say(Say::kBadSettings, {settings, o.error}));
    return 2;
  }
  const std::string& file = o.serve.teacher_key_file;
  std::optional<web::TeacherKey> key;
  try {
    key = web::key_in_file(file);
  } catch (const std::runtime_error& e) {
    complain(rt::say(Say::kKeyNotReadable, {e.what()}));
    return 1;
  }
  // An unreadable key throws above; an empty result means there is no key yet.
  if (!key) {
    complain(rt::say(Say::kNoKeyYet, {file}));
    return 1;
  }
  const bool v6 = o.serve.host.find(':') != std::string::npos;
  std::vector<boost::asio::ip::address> machine = web::interface_addresses(
      v6 ? web::AddressFamilies::V4AndV6 : web::AddressFamilies::V4, web::Loopback::LeftOut);
  std::printf("%s\n", rt::say(Say::kTeacherAddresses, {file}).c_str());
  for (const std::string& url : web::teacher_urls(o.serve, machine, class_code, *key))
    std::printf("  %s\n", url.c_str());
  // The note matters only for a wildcard host, and the status stays 0.
  if (machine.empty() && boost::asio::ip::make_address(o.serve.host).is_unspecified())
    std::printf("%s\n", rt::say(Say::kNoMachineAddress).c_str());
  return 0;
}

}  // namespace app
