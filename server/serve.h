// `solnika --serve`: runs the classroom server until SIGINT or SIGTERM,
// then closes every session and returns. Never touches the terminal.
#pragma once

#include "server/serve_options.h"

namespace web {

// Prints where to open the page on standard output; returns the exit status.
int serve(const ServeOptions& options, bool mute);

}  // namespace web
