// The QR code of the address, as printed: read back from its block
// characters it is the encoder's code, with a light quiet zone around it.
#include "server/qr_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/text.h"

namespace {

// The modules the lines draw (true: dark), quiet zone included.
std::vector<std::vector<bool>> read_back(const std::vector<std::string>& lines) {
  std::vector<std::vector<bool>> rows;
  for (const std::string& line : lines) {
    std::vector<bool> top, bottom;
    for (char32_t c : rt::utf8_decode(line)) {
      top.push_back(!(c == U'█' || c == U'▀'));
      bottom.push_back(!(c == U'█' || c == U'▄'));
    }
    rows.push_back(top);
    rows.push_back(bottom);
  }
  return rows;
}

TEST(QrText, TheLinesReadBackAsTheCodeInAQuietZone) {
  for (const std::string text : {"http://192.168.1.20:8080/", "http://[fd00::1:2]:8080/", "x"}) {
    SCOPED_TRACE(text);
    std::vector<std::vector<bool>> code = web::qr_modules(text);
    ASSERT_GE(code.size(), 21u);  // version 1 at least
    std::vector<std::vector<bool>> shown = read_back(web::qr_lines(text));
    const std::size_t n = code.size(), q = web::kQrQuietZone, side = n + 2 * q;
    ASSERT_GE(shown.size(), side);
    for (std::size_t y = 0; y < side; ++y) {
      ASSERT_EQ(shown[y].size(), side) << "row " << y;
      for (std::size_t x = 0; x < side; ++x) {
        bool inside = y >= q && y < q + n && x >= q && x < q + n;
        EXPECT_EQ(shown[y][x], inside && code[y - q][x - q]) << y << "," << x;
      }
    }
    // The three finder squares: a dark ring of 7 with a light one inside.
    for (auto [top, left] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, n - 7}, {n - 7, 0}}) {
      EXPECT_TRUE(code[top][left] && code[top + 6][left + 6] && code[top + 3][left + 3]);
      EXPECT_FALSE(code[top + 1][left + 1]);
    }
  }
}

}  // namespace
