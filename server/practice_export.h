// --export-practice DIR: the practice page's files, as --serve serves them
// under /practice/, written into DIR for any web server to serve.
#pragma once

#include <string>

namespace web {

// Every file, DIR made when missing; 0, or 2 after a message on stderr.
int export_practice(const std::string& dir);

}  // namespace web
