// The audio scope (see scope.h). Main thread only.
#include "game/scope.h"

#include <algorithm>

#include "draw/frame.h"

std::array<std::uint32_t, kScopePaletteSize> scope_palette{};

namespace {

constexpr std::int32_t kGain = 16513;  // 0x4081: a sample's high byte to at most 31 pixels
constexpr int kCentreX = 26;
constexpr int kTopRow = 30;
constexpr int kRowsLeftOut = 40;       // 30 above the scope, 10 below
constexpr int kLeftReach = 26;         // a bar going left stops at x = 1
constexpr int kFirstColour = 64, kColourStride = 4;

struct ScopeState {
  std::int32_t step = 0;           // 16.16 frames per row
  std::int32_t width = 0;          // the framebuffer width the step was computed for
  std::size_t valueCount = 0;      // the block length it was computed for
};
ScopeState g_scope;

void compute_step(std::size_t value_count, int rows) {
  // The block length joins the width as a trigger: a step kept from a longer block would
  // read past the end of a shorter one.
  const std::int64_t step = (static_cast<std::int64_t>(value_count) << 15) / rows;
  g_scope.step = static_cast<std::int32_t>(std::min<std::int64_t>(step, INT32_MAX));
  g_scope.width = framebuffer_width;
  g_scope.valueCount = value_count;
}

void draw_bar(std::uint32_t* row, int length) {
  if (length > 0) {
    for (int k = 0; k < length; ++k) row[kCentreX + k] = scope_palette[kFirstColour + kColourStride * k];
  } else {
    const int pixels = std::min(-length, kLeftReach);
    for (int k = 0; k < pixels; ++k) row[kCentreX - k] = scope_palette[kFirstColour + kColourStride * k];
  }
}

}  // namespace

void fill_scope_palette() {
  for (std::size_t i = 0; i < scope_palette.size(); ++i) {
    const std::uint32_t red = std::min<std::uint32_t>(107 + static_cast<std::uint32_t>(i), 255);
    scope_palette[i] = red << 16 | 0x002BC6;
  }
}

std::span<const std::int16_t> music_last_block() {
  // The mixer will publish the block it filled last (pointer and count of 16-bit values);
  // until the music is hooked up there is none, and so no scope.
  return {};
}

void draw_scope(std::span<const std::int16_t> block) {
  const int rows = framebuffer_height - kRowsLeftOut;
  const std::size_t frames = block.size() / 2;
  // A bar reaches from x = 1 to x = 56; anything narrower than that has no room for it.
  if (framebuffer_pixels == nullptr || frames == 0 || rows <= 0 || framebuffer_width <= 56) return;
  if (framebuffer_width != g_scope.width || block.size() != g_scope.valueCount) compute_step(block.size(), rows);

  for (int i = 0; i < rows; ++i) {
    const std::size_t frame = static_cast<std::size_t>((static_cast<std::int64_t>(g_scope.step) * i) >> 16);
    if (frame >= frames) break;
    const int high = block[frame * 2 + 1] >> 8;  // signed high byte of the right sample
    const int length = (high * kGain) >> 16;
    if (length == 0) continue;
    draw_bar(framebuffer_pixels + static_cast<std::ptrdiff_t>(kTopRow + i) * framebuffer_width, length);
  }
}

void reset_scope() { g_scope = ScopeState{}; }
