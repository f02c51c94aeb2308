// The audio scope (see scope.h). Its palette and step live in the game's state record.
// Main thread only.
#include "game/scope.h"

#include <algorithm>

#include "draw/frame.h"
#include "draw/line.h"
#include "game/internal.h"

namespace {

constexpr std::int32_t kGain = 16513;  // 0x4081: a sample's high byte to at most 33 pixels
constexpr int kCentreX = 26;
constexpr int kTopRow = 30;
constexpr int kRowsLeftOut = 40;       // 30 above the scope, 10 below
constexpr int kLeftReach = 26;         // a bar going left stops at x = 1
constexpr std::size_t kFirstColour = 64, kColourStride = 4;
constexpr std::size_t kLongestBar = 34;

// The bar's colours outwards from the centre column: palette entries 64, 68, 72, ...
std::array<std::uint32_t, kLongestBar> bar_colours() {
  std::array<std::uint32_t, kLongestBar> colours{};
  for (std::size_t k = 0; k < kLongestBar; ++k) colours[k] = game_state.scopePalette[kFirstColour + kColourStride * k];
  return colours;
}

void compute_step(std::size_t value_count, int rows) {
  // The block length joins the width as a trigger: a step kept from a longer block would
  // read past the end of a shorter one.
  ScopeStep& scope = game_state.scope;
  const std::int64_t step = (static_cast<std::int64_t>(value_count) << 15) / rows;
  scope.step = static_cast<std::int32_t>(std::min<std::int64_t>(step, INT32_MAX));
  scope.width = framebuffer_width;
  scope.valueCount = value_count;
}

void draw_bar(std::span<const std::uint32_t> colours, int y, int length) {
  if (length > 0) {
    draw_run(kCentreX, y, 1, colours.first(static_cast<std::size_t>(length)));
  } else {
    draw_run(kCentreX, y, -1, colours.first(static_cast<std::size_t>(std::min(-length, kLeftReach))));
  }
}

}  // namespace

void fill_scope_palette() {
  auto& palette = game_state.scopePalette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t red = std::min<std::uint32_t>(107 + static_cast<std::uint32_t>(i), 255);
    palette[i] = red << 16 | 0x002BC6;
  }
}

std::span<const std::int16_t> music_last_block() {
  auto& copy = game_state.scopeBlock;
  return std::span<const std::int16_t>(copy).first(mixer_copy_last_block(copy));
}

void draw_scope(std::span<const std::int16_t> block) {
  const int rows = framebuffer_height - kRowsLeftOut;
  const std::size_t frames = block.size() / 2;
  // A bar reaches from x = 1 to x = 56; anything narrower than that has no room for it.
  if (framebuffer_pixels == nullptr || frames == 0 || rows <= 0 || framebuffer_width <= 56) return;
  const ScopeStep& scope = game_state.scope;
  if (framebuffer_width != scope.width || block.size() != scope.valueCount) compute_step(block.size(), rows);

  const auto colours = bar_colours();
  for (int i = 0; i < rows; ++i) {
    const std::size_t frame = static_cast<std::size_t>((static_cast<std::int64_t>(scope.step) * i) >> 16);
    if (frame >= frames) break;
    const int high = block[frame * 2 + 1] >> 8;  // signed high byte of the right sample
    const int length = (high * kGain) >> 16;
    if (length != 0) draw_bar(colours, kTopRow + i, length);
  }
}

void reset_scope() { game_state.scope = ScopeStep{}; }
