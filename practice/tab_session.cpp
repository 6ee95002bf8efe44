#include "practice/tab_session.h"

#include <variant>

#include "session/protocol.h"

namespace practice {

TabSession::TabSession(web::SessionDeps deps, bool mute) : session_(queue_, std::move(deps), mute) {
  session_.start();
}

void TabSession::receive(std::string_view bytes) {
  if (ended()) return;
  web::Decoded d = web::decode_client(bytes);
  if (!d) {
    // What a server does with a message it cannot read, but for the socket.
    queue_.send(web::encode_end(web::EndReason::Refused, web::describe(d.error)));
    refused_ = true;
    return;
  }
  // A tab keeps no session to come back to: nothing answers the page's
  // request for a resume key, and the page then keeps none.
  if (std::holds_alternative<web::SessionMessage>(d.message)) return;
  session_.receive(d.message);
}

bool TabSession::take(std::string& message) {
  if (queue_.waiting.empty()) return false;
  message = std::move(queue_.waiting.front());
  queue_.waiting.pop_front();
  return true;
}

}  // namespace practice
