// The service's settings as the service itself takes them: the unit's
// defaults, then the NAME=VALUE lines of its environment file, made into
// the command line of `solnika --serve` the unit runs.
#pragma once

#include <map>
#include <string>

#include "app/options.h"

namespace app {

// NAME=VALUE lines as systemd's EnvironmentFile= reads them: blank lines
// and lines starting with '#' or ';' skipped, blanks around the name and
// the value dropped, a value in double or single quotes without them.
std::map<std::string, std::string> read_environment(const std::string& text);

// The options the service would serve with, from the text of its settings
// file ("" when it has none); kError with what is wrong otherwise.
Options service_options(const std::string& settings);

}  // namespace app
