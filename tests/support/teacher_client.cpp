/*
 * Builds WebSocket handshakes and folds what the server sends a teacher into fields that a test
 * can look at. open connects and says hello; settle then reads messages and gives each to take,
 * which updates the fields.
 */
#include "tests/support/teacher_client.h"

namespace wstest {

// An empty code gives "/teacher/ws", while "ab" gives "/c/ab/teacher/ws".
Handshake teacher_handshake(const std::string& code) {
  Handshake h;
  h.target = (code.empty() ? "" : "/c/" + code) + "/teacher/ws";
  h.subprotocol = "solnika-teacher.1";
  return h;
}

Handshake pupil_handshake(const std::string& code) {
  Handshake h;
  h.target = (code.empty() ? "" : "/c/" + code) + "/ws";
  return h;
}

// True means the hello was sent, not that the key was accepted.
bool TeacherClient::open(int port, const std::string& code, const std::string& key, int receive_buffer) {
  Handshake h = teacher_handshake(code);
  h.receive_buffer = receive_buffer;
  if (!ws_.connect(port, h)) return false;
  return send(json{{"type", "hello"}, {"key", key}});
}

// The wait starts afresh with each message, so steady traffic keeps this going.
void TeacherClient::settle(std::chrono::milliseconds quiet) {
  while (std::optional<std::string> m = ws_.read(quiet)) take(*m);
}

void TeacherClient::take(const std::string& bytes) {
  if (bytes.empty() || bytes[0] != '{') {
    ++frames;
    grid.apply(web::decode_server(bytes));
    return;
  }
  json j = json::parse(bytes);
  messages.push_back(j);
  std::string type = j.at("type");
  if (type == "roster") {
    roster = j;
    // A roster replaces all tiles, whereas a tile message changes one and notes when it came.
    tiles.clear();
    for (const json& t : j.at("tiles")) tiles[t.at("session").get<std::uint64_t>()] = t;
    summary = j.at("summary");
  } else if (type == "tile") {
    std::uint64_t s = j.at("tile").at("session");
    tiles[s] = j.at("tile");
    updates[s].push_back(std::chrono::steady_clock::now());
  } else if (type == "gone") {
    std::uint64_t s = j.at("session");
    tiles.erase(s);
    gone.push_back(s);
  } else if (type == "summary") {
    summary = j.at("summary");
  } else if (type == "watching") {
    watching = j.at("session").is_null() ? 0 : j.at("session").get<std::uint64_t>();
    // Starts from an empty grid so that no cells of the session watched before remain.
    grid = web::WireGrid();
  }
}

std::uint64_t TeacherClient::session_of(const std::string& name) const {
  for (const auto& [s, t] : tiles)
    if (t.at("name") == name) return s;
  return 0;
}

}  // namespace wstest
