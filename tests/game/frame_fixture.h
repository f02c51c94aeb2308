// A game frame drawn straight into a framebuffer of the test's own (room for 640 x 480), with
// the game's pictures converted, an empty board and the pointer off the board.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display/pointer.h"
#include "draw/frame.h"
#include "draw/line.h"
#include "game/board.h"
#include "game/internal.h"
#include "game/pictures.h"
#include "game/render.h"
#include "game/scope.h"

class FrameTest : public ::testing::Test {
  // Public: the tests' helper functions read pixels through it.
 public:
  void SetUp() override {
    framebuffer_pixels = pixels_.data();
    set_size(256, 256);
    ASSERT_EQ(prepare_game_images(), 1);
    ASSERT_EQ(prepare_board_rendering(), 1);
    fill_scope_palette();
    reset_scope();
    reset_dash_state();
    reset_board();
    frame_time = 1000;
    point_at(0, 0);
  }
  void TearDown() override { set_size(256, 256); }

  static void set_size(int width, int height) {
    framebuffer_width = width;
    framebuffer_height = height;
    refresh_framebuffer_geometry();
  }
  static void point_at(int x, int y) {
    mouse_x = x;
    mouse_y = y;
  }
  std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * framebuffer_width + x)]; }
  std::uint32_t background(int x, int y) const { return static_cast<std::uint32_t>(y * framebuffer_width + x); }
  std::vector<std::uint32_t> frame() const {
    return {pixels_.begin(), pixels_.begin() + framebuffer_width * framebuffer_height};
  }

  // The 8 x 8 glyph of a character: true where the glyph is opaque, with its colour.
  struct Glyph {
    std::array<bool, 64> opaque{};
    std::array<std::uint32_t, 64> colour{};
  };
  Glyph glyph_of(int font, char character) {
    constexpr std::uint32_t kSentinel = 0x12345678;
    std::fill(pixels_.begin(), pixels_.end(), kSentinel);
    draw_image(game_pictures().fonts[font][character - 32], 0, 0);
    Glyph g;
    for (int i = 0; i < 64; ++i) {
      g.colour[i] = pixel(i % 8, i / 8);
      g.opaque[i] = g.colour[i] != kSentinel;
    }
    return g;
  }

  // Checks that the glyph of character stands at (x, y), each pixel scale x scale, over the
  // background wherever the glyph is see-through. Call on a composed frame (reads a copy).
  void expect_glyph_at(const std::vector<std::uint32_t>& composed, int font, char character, int x, int y,
                       int scale) {
    const Glyph g = glyph_of(font, character);
    for (int i = 0; i < 64; ++i) {
      for (int d = 0; d < scale * scale; ++d) {
        const int px = x + (i % 8) * scale + d % scale;
        const int py = y + (i / 8) * scale + d / scale;
        const std::uint32_t want = g.opaque[i] ? g.colour[i] : background(px, py);
        ASSERT_EQ(composed[static_cast<std::size_t>(py * framebuffer_width + px)], want)
            << "'" << character << "' font " << font << " at " << px << "," << py;
      }
    }
  }

  std::array<std::uint32_t, kFramebufferCapacityPixels> pixels_{};
};
