// Where a session's messages to its page go: the WebSocket, or a list in tests.
#pragma once

#include <string>

namespace web {

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(std::string message) = 0;
};

}  // namespace web
