// One game frame as the frame loop makes it: compose_frame with the pointer over the board
// (cursor, outline, hint rows, a full puzzle), the scope of a block of music, then the
// conversion of every row for the screen. Set against the 13 ms between two frames.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "display/pixel_convert.h"
#include "display/pointer.h"
#include "draw/frame.h"
#include "game/board.h"
#include "game/generator.h"
#include "game/pictures.h"
#include "game/render.h"
#include "game/scope.h"

namespace {

constexpr double kFrameBudgetSeconds = 13e-3;

std::array<std::uint32_t, kFramebufferCapacityPixels> g_pixels{};
std::vector<std::uint8_t> g_screen(kFramebufferCapacityPixels * 4);

std::vector<std::int16_t> music_like_block() {
  std::vector<std::int16_t> block;
  for (int f = 0; f < 884; ++f) {
    const auto v = static_cast<std::int16_t>(20000 * std::sin(f * 0.07) * std::cos(f * 0.013));
    block.push_back(v);
    block.push_back(v);
  }
  return block;
}

void prepare(int width, int height) {
  framebuffer_pixels = g_pixels.data();
  framebuffer_width = width;
  framebuffer_height = height;
  refresh_framebuffer_geometry();
  prepare_game_images();
  prepare_board_rendering();
  fill_scope_palette();
  reset_board();
  std::srand(5);
  generate_puzzle();
  // Every empty cell entered, so that all 81 cells draw a digit.
  for (auto& s : board_cell_state())
    if (s == kCellEmpty) s = 0x52;
  mouse_x = 150;
  mouse_y = 150;
}

void BM_FrameAndConversion(benchmark::State& state, PixelConverter converter, int bytes_per_pixel) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  prepare(width, height);
  const auto block = music_like_block();
  for (auto _ : state) {
    frame_time += 13;
    compose_frame();
    draw_scope(block);
    for (int y = 0; y < height; ++y)
      converter(g_pixels.data() + static_cast<std::size_t>(y) * width,
                g_screen.data() + static_cast<std::size_t>(y) * width * bytes_per_pixel, width);
    benchmark::DoNotOptimize(g_screen.data());
  }
  // Inverted rate: seconds per (iterations x 1% of the budget), i.e. the frame's share in percent.
  state.counters["budget_percent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudgetSeconds / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({256, 256})->Args({640, 480})->Unit(benchmark::kMicrosecond); }

BENCHMARK_CAPTURE(BM_FrameAndConversion, copy32, convert_copy32, 4)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FrameAndConversion, rgb565, convert_rgb565, 2)->Apply(sizes);

}  // namespace
