// The command line: what the program is asked to do before it takes the
// terminal, or serves browsers instead.
#pragma once

#include <string>

#include "server/serve_options.h"

namespace app {

using web::ServeOptions;

struct Options {
  enum class Action { kRun, kServe, kReport, kBackup, kTeacherUrl, kExportPractice, kHelp, kVersion, kError };
  Action action = Action::kRun;
  bool mute = false;      // no sound and no bell
  bool marks = false;     // wrong coefficients underlined on a colour terminal too
  bool contrast = false;  // the high-contrast palette
  ServeOptions serve;
  std::string report;        // kReport: the record file to summarise
  std::string backup;        // kBackup: the copy to write of --records
  std::string class_code;    // kTeacherUrl: --class, "" the default class
  std::string settings;      // kTeacherUrl: --settings, "" the service's own
  std::string practice_dir;  // kExportPractice: where the practice page's files go
  std::string error;         // kError: what was wrong, for the message
};

// The file of the service's settings, which --help names.
extern const char kServiceSettings[];

// Any argument other than those --help lists is an error; of the rest --help
// comes first, then --version; --mute goes with a run or --serve, the
// limits, --records and --keep-days only with --serve; --report and
// --export-practice alone; --backup with --records alone; --teacher-url alone or with --class and --settings.
Options parse_options(int argc, const char* const* argv);

// "HOST:PORT", "[V6]:PORT" or "PORT" into `out`; false when it is not one.
bool parse_address(std::string_view text, ServeOptions& out);

}  // namespace app
