#include "practice/tab_session.h"

#include <variant>

#include "practice/answer_json.h"
#include "session/protocol.h"

namespace practice {

TabSession::TabSession(web::SessionDeps deps, bool mute) : session_(queue_, std::move(deps), mute) {
  session_.listen(&answers_, web::Pupil{});
  session_.start();
}

void TabSession::Answers::judged(const web::Pupil&, const web::Judged& what) {
  waiting.push_back(answer_json(what));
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

namespace {
bool take_from(std::deque<std::string>& waiting, std::string& out) {
  if (waiting.empty()) return false;
  out = std::move(waiting.front());
  waiting.pop_front();
  return true;
}
}  // namespace

bool TabSession::take(std::string& message) { return take_from(queue_.waiting, message); }

bool TabSession::take_answer(std::string& json) { return take_from(answers_.waiting, json); }

}  // namespace practice
