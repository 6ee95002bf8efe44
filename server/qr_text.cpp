#include "server/qr_text.h"

#include <dlfcn.h>
#include <qrencode.h>  // types only: the library is opened with dlopen

#include <memory>

namespace web {
namespace {

// The encoder, opened the first time --serve prints its address: a drill in
// the terminal never loads it (two libraries less for the loader at every
// start). Without the library no code is printed, only the address.
struct QrApi {
  decltype(&QRcode_encodeString) encode = nullptr;
  decltype(&QRcode_free) free = nullptr;
};

const QrApi& qr_api() {
  static const QrApi api = [] {
    QrApi a;
    void* lib = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return a;
    a.encode = reinterpret_cast<decltype(a.encode)>(dlsym(lib, "QRcode_encodeString"));
    a.free = reinterpret_cast<decltype(a.free)>(dlsym(lib, "QRcode_free"));
    if (a.encode == nullptr || a.free == nullptr) a = QrApi{};
    return a;  // kept open for the rest of the run
  }();
  return api;
}

}  // namespace

std::vector<std::vector<bool>> qr_modules(const std::string& text) {
  std::vector<std::vector<bool>> out;
  const QrApi& api = qr_api();
  if (api.encode == nullptr) return out;
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(api.encode(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                  api.free);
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
