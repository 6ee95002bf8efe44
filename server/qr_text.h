// A QR code of a short text drawn with block characters, for a terminal:
// two rows of modules a line, light modules as blocks (a terminal draws
// its text light on dark, so the code reads dark on light), with a quiet
// zone around it.
#pragma once

#include <string>
#include <vector>

namespace web {

// The lines of the code; empty when the text cannot be encoded.
std::vector<std::string> qr_lines(const std::string& text);

// The modules of the code of `text` (true: dark), row by row, as the
// encoder gives them; for the tests.
std::vector<std::vector<bool>> qr_modules(const std::string& text);

inline constexpr int kQrQuietZone = 2;  // modules of light margin on each side

}  // namespace web
