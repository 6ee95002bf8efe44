// What an HTTP connection hands a WebSocket session that it upgrades.
#pragma once

#include "server/handed_over_stream.h"
#include "server/http_pages.h"

namespace web {

struct Upgrade {
  HandedOverStream stream;  // with the frames the page sent right behind its request
  const Request& request;
};

}  // namespace web
