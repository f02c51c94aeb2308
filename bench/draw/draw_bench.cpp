// What one frame of the board costs in text and images: 81 double-size digits and four
// rows of text, as the board draws them; the whole frame with background and lines; one glyph.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "draw/frame.h"
#include "draw/image.h"
#include "draw/line.h"
#include "draw/packed.h"
#include "draw/text.h"

namespace {

// A glyph shaped like the game's: a 5 x 7 ring of ink with a drop shadow, several runs a row.
std::vector<std::int8_t> glyph_pixels(int seed) {
  // An 8 x 8 glyph, 64 entries, all transparent to begin with.
  std::vector<std::int8_t> pixels(64, kPackedTransparent);
  // Ink, value 1, covers the border of columns 1 to 5 and rows 0 to 6, plus a diagonal pattern
  // inside that the seed shifts, so that each glyph differs.
  for (int y = 0; y < 7; ++y)
    for (int x = 1; x < 6; ++x)
      if (y == 0 || y == 6 || x == 1 || x == 5 || (x + y + seed) % 4 == 0) pixels[static_cast<std::size_t>(y * 8 + x)] = 1;
  // Entry i - 9 is one row up and one column left. A transparent pixel below and to the right of
  // ink therefore becomes 0, the shadow. Only 0s are written, so no new ink is ever created.
  for (int i = 63; i >= 9; --i)
    if (pixels[static_cast<std::size_t>(i)] == kPackedTransparent && pixels[static_cast<std::size_t>(i - 9)] == 1)
      pixels[static_cast<std::size_t>(i)] = 0;
  return pixels;
}

struct Scene {
  // Backs the global framebuffer, at its full capacity.
  std::vector<std::uint32_t> store = std::vector<std::uint32_t>(kFramebufferCapacityPixels);
  Font font{};
  std::array<std::uint32_t, 256> lineColours{};

  Scene() {
    framebuffer_pixels = store.data();
    framebuffer_width = framebuffer_height = 256;
    // Called only after the pixels, width and height are set.
    refresh_framebuffer_geometry();
    const std::uint32_t palette[] = {0x000000, 0xFFFFFF};
    for (int g = 0; g < kFontGlyphCount; ++g)
      font[static_cast<std::size_t>(g)] = convert_packed_image(pack_image_bytes(glyph_pixels(g), 8, 8, palette));
    // The font stays in the static Scene, so the pointer given here stays valid for every
    // benchmark.
    set_font(&font);
  }
};

Scene& scene() {
  // Built once on first use and shared by all three benchmarks, so the glyph packing stays out of
  // every timed loop.
  static Scene s;
  return s;
}

void BM_TextAndImagesFrame(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 9; ++c) draw_image_2x(s.font[static_cast<std::size_t>(17 + (r + c) % 9)], 42 + 20 * c, 42 + 20 * r);
    print_text(-1, 8, "1 3   7 9");
    print_text(-1, 8, "  2 4    ");
    print_text(-1, 8, "     5 6 8");
    print_text(-1, 24, "1 2 3 4 5 6 7 8 9");
    benchmark::DoNotOptimize(framebuffer_pixels[0]);
  }
}
BENCHMARK(BM_TextAndImagesFrame);

void BM_FullFrameWithBackgroundAndLines(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    fill_background();
    for (int y = 60; y <= 200; y += 20) draw_line(40, y, 220, y, s.lineColours);
    for (int x = 60; x <= 200; x += 20) draw_line(x, 40, x, 220, s.lineColours);
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 9; ++c) draw_image_2x(s.font[static_cast<std::size_t>(17 + (r + c) % 9)], 42 + 20 * c, 42 + 20 * r);
    // row / 3 is 0 for the first three rows and 1 for the fourth, giving three lines at y 8 and
    // one at y 24.
    for (int row = 0; row < 4; ++row) print_text(-1, 8 + 16 * (row / 3), "1 2 3 4 5 6 7 8 9");
    draw_dashed_outline(100, 100, 160, 161, 60, 60, 0x8080FF, 0xFFFF80, 42);
    benchmark::DoNotOptimize(framebuffer_pixels[0]);
  }
}
BENCHMARK(BM_FullFrameWithBackgroundAndLines);

void BM_DrawGlyph(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) draw_image(s.font[20], 100, 100);
  // Called once after the loop, not on every iteration.
  benchmark::DoNotOptimize(framebuffer_pixels[0]);
}
BENCHMARK(BM_DrawGlyph);

}  // namespace
