// The teacher's socket's part of the class list: changes to it, told to
// every teacher of the class, and the join cards with their QR codes.
#include <string>
#include <variant>
#include <vector>

#include "server/qr_text.h"
#include "server/teacher_socket.h"
#include "teacher/join_code.h"

namespace web {

namespace {

// The pupils' page of the class as the cards name it: an http or https
// address of printable ASCII, no fragment of its own, ending in '/'.
bool card_address(const std::string& a) {
  if (a.size() > 200 || a.empty() || a.back() != '/') return false;
  if (a.rfind("http://", 0) != 0 && a.rfind("https://", 0) != 0) return false;
  for (char c : a)
    if (c <= ' ' || c >= 0x7f || c == '#' || c == '"' || c == '<' || c == '>') return false;
  return true;
}

}  // namespace

std::string TeacherSocket::class_list_now() const {
  return class_list_message(server_->lists->pupils(class_code_), server_->lists->list_only(class_code_));
}

void TeacherSocket::change_list(const TeacherMessage& m) {
  ClassLists& lists = *server_->lists;
  ClassLists::Done done = ClassLists::Done::kRefused;
  if (const auto* put = std::get_if<ListPutMessage>(&m)) {
    std::vector<ClassLists::Row> rows;
    for (const ListPutMessage::Row& r : put->rows) rows.push_back({r.number, r.name});
    done = lists.put(class_code_, rows);
  } else if (const auto* remove = std::get_if<ListRemoveMessage>(&m)) {
    done = lists.remove(class_code_, remove->pupil);
  } else if (const auto* renew = std::get_if<ListRenewMessage>(&m)) {
    done = lists.renew(class_code_, renew->pupil);
  } else if (const auto* only = std::get_if<ListOnlyMessage>(&m)) {
    done = lists.set_list_only(class_code_, only->on);
  }
  if (done != ClassLists::Done::kDone) send_json(list_refused_message(done == ClassLists::Done::kNotKept));
  // Rows before one the record refused may have gone in: every teacher of
  // the class sees the list as it is, either way.
  if (done != ClassLists::Done::kRefused) server_->roster->tell_teachers(class_code_, class_list_now());
}

void TeacherSocket::send_cards(const std::string& address) {
  if (!card_address(address)) return send_json(list_refused_message(false));
  std::vector<Card> cards;
  for (const ListedPupil& p : server_->lists->pupils(class_code_)) {
    // In the fragment, which the browser keeps to itself: no proxy logs it.
    Card card{p.id, address + "#join=" + shown_join_code(p.code), {}};
    for (const std::vector<bool>& row : qr_modules(card.address)) {
      std::string bits;
      for (bool dark : row) bits += dark ? '1' : '0';
      card.qr.push_back(std::move(bits));
    }
    cards.push_back(std::move(card));
  }
  send_json(cards_message(cards));
}

}  // namespace web
