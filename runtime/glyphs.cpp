#include "runtime/glyphs.h"

#include <atomic>
#include <mutex>

namespace rt {
namespace {

// Append-only: an entry is written before the count that covers it is
// published, and never changed after, so readers need no lock.
constexpr std::size_t kMaxGlyphs = 32;
Glyph g_glyphs[kMaxGlyphs];
std::atomic<std::size_t> g_count{0};
std::mutex g_writing;

}  // namespace

bool register_glyph(const Glyph& g) {
  if (g.code < 0xE000 || g.code > 0xF8FF || g.shown == 0 || g.width < 1 || g.width > 2 || g.markup.empty())
    return false;
  std::lock_guard<std::mutex> lock(g_writing);
  std::size_t n = g_count.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < n; ++i)
    if (g_glyphs[i].code == g.code) return true;
  if (n == kMaxGlyphs) return false;
  g_glyphs[n] = g;
  g_count.store(n + 1, std::memory_order_release);
  return true;
}

const Glyph* find_glyph_slow(char32_t c) {
  std::size_t n = g_count.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < n; ++i)
    if (g_glyphs[i].code == c) return &g_glyphs[i];
  return nullptr;
}

std::size_t glyph_count() { return g_count.load(std::memory_order_acquire); }
const Glyph& glyph_at(std::size_t i) { return g_glyphs[i]; }

}  // namespace rt
