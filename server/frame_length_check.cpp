#include "server/frame_length_check.h"

#include <algorithm>

namespace web {

namespace {

// A header's size once its second byte is known: the extended length, the mask.
std::size_t header_size(const unsigned char* head) {
  unsigned len = head[1] & 0x7F;
  return 2 + (len == 126 ? 2 : len == 127 ? 8 : 0) + ((head[1] & 0x80) ? 4 : 0);
}

std::uint64_t payload_length(const unsigned char* head) {
  unsigned len = head[1] & 0x7F;
  if (len < 126) return len;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < (len == 126 ? 2u : 8u); ++i) n = (n << 8) | head[2 + i];
  return n;
}

// RSV2: no extension of this server gives it a meaning.
constexpr unsigned char kReservedBit = 0x20;

}  // namespace

std::size_t FrameScan::pass(unsigned char* data, std::size_t held, std::size_t limit) {
  // After a refused frame the layer closes: nothing more is looked at.
  if (refused_) return limit;
  std::size_t i = 0;
  while (i < limit) {
    if (payload_left_ > 0) {
      std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, limit - i));
      i += k;
      payload_left_ -= k;
      continue;
    }
    if (head_seen_ == 0) {
      // A frame begins: its length's top bit is in its third byte.
      std::size_t here = held - i;
      if (here < 2) return i;
      bool long_length = (data[i + 1] & 0x7F) == 127;
      if (long_length && here < 3) return i;
      if (long_length && (data[i + 2] & 0x80)) {
        data[i] |= kReservedBit;
        refused_ = true;
        return limit;
      }
    }
    head_[head_seen_++] = data[i++];
    if (head_seen_ >= 2 && head_seen_ == header_size(head_)) {
      payload_left_ = payload_length(head_);
      head_seen_ = 0;
    }
  }
  return i;
}

}  // namespace web
