#include "server/qr_text.h"

#include <qrencode.h>

#include <memory>

namespace web {

std::vector<std::vector<bool>> qr_modules(const std::string& text) {
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
  std::vector<std::vector<bool>> out;
  if (!code) return out;
  for (int y = 0; y < code->width; ++y) {
    std::vector<bool> row;
    for (int x = 0; x < code->width; ++x) row.push_back(code->data[y * code->width + x] & 1);
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> qr_lines(const std::string& text) {
  std::vector<std::vector<bool>> m = qr_modules(text);
  std::vector<std::string> lines;
  if (m.empty()) return lines;
  const int n = static_cast<int>(m.size()), side = n + 2 * kQrQuietZone;
  auto dark = [&](int y, int x) {
    y -= kQrQuietZone;
    x -= kQrQuietZone;
    return y >= 0 && y < n && x >= 0 && x < n && m[y][x];
  };
  for (int y = 0; y < side; y += 2) {
    std::string line;
    for (int x = 0; x < side; ++x) {
      bool top_light = !dark(y, x), bottom_light = y + 1 < side ? !dark(y + 1, x) : false;
      line += top_light && bottom_light ? "█" : top_light ? "▀" : bottom_light ? "▄" : " ";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace web
