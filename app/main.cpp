// solnika: factorisation drills for the terminal, or served to browsers.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/options.h"
#include "app/teacher_url_command.h"
#include "backends/sdl_audio.h"
#include "backends/terminal.h"
#include "drill/palette.h"
#include "forms/registry.h"
#include "record/record_copy.h"
#include "record/record_report.h"
#include "runtime/clock_random.h"
#include "runtime/event_loop.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/sound.h"
#include "server/practice_export.h"
#include "server/serve.h"

int main(int argc, char** argv) {
  const app::Options options = app::parse_options(argc, argv);
  switch (options.action) {
    case app::Options::Action::kHelp:
      std::fputs(rt::say(texts::Say::kUsage, {app::kServiceSettings}).c_str(), stdout);
      return 0;
    case app::Options::Action::kVersion:
      std::printf("solnika %s\n", SOLNIKA_VERSION);
      return 0;
    case app::Options::Action::kError:
      // One line: what was wrong and where the rest is, not a page of usage.
      std::fprintf(stderr, "%s\n", rt::say(texts::Say::kSeeHelp, {options.error}).c_str());
      return 2;
    case app::Options::Action::kServe:
      return web::serve(options.serve, options.mute);
    case app::Options::Action::kReport:
      return web::report(options.report);
    case app::Options::Action::kBackup:
      return web::records::backup(options.serve.records, options.backup);
    case app::Options::Action::kTeacherUrl:
      return app::print_teacher_urls(options.settings, options.class_code);
    case app::Options::Action::kExportPractice:
      return web::export_practice(options.practice_dir);
    case app::Options::Action::kRun:
      break;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s\n", rt::say(texts::Say::kNeedsATerminal).c_str());
    return 2;
  }
  // Only the character type matters here (UTF-8, character widths);
  // loading every category of the locale is a tenth of the start-up.
  std::setlocale(LC_CTYPE, "");
  try {
    rt::TerminalBackend terminal(rt::Marks{drill::palette::kWrong, options.marks, options.contrast});
    // Muted, SDL is never loaded and the bell that stands in for it never rings.
    std::unique_ptr<rt::SoundOut> sound;
    if (options.mute)
      sound = std::make_unique<rt::SilentSound>();
    else
      sound = std::make_unique<rt::SdlSound>([&terminal] { terminal.bell(); });
    rt::SeededRandom random;
    rt::SystemClock clock;
    rt::Runtime runtime(terminal, *sound, random, clock);
    forms::register_forms(runtime);
    runtime.show("Kaisi");
    rt::run_until_ended(runtime, terminal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solnika: %s\n", e.what());
    return 2;
  }
  return 0;
}
