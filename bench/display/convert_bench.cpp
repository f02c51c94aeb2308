// The row converters over whole frames (256 x 256 and 640 x 480), row by row as the display
// calls them, against a plain memcpy of the same 32-bit bytes as the yardstick for the copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/pixel_convert.h"

namespace {

// Holds one whole frame. The destination is sized at 4 bytes per pixel, so it can take the output
// of every converter here, including the 3- and 2-byte formats, which simply leave its tail
// unused.
struct Frame {
  std::vector<std::uint32_t> source;
  std::vector<std::uint8_t> destination;
};

Frame make_frame(std::int32_t width, std::int32_t height) {
  Frame frame;
  frame.source.resize(std::size_t(width) * std::size_t(height));
  // Each pixel is its index times a fixed constant, wrapped to 32 bits, so that the pixels vary
  // across the frame instead of staying at zero.
  for (std::size_t i = 0; i < frame.source.size(); ++i) frame.source[i] = static_cast<std::uint32_t>(i * 2654435761u);
  frame.destination.resize(frame.source.size() * 4);
  return frame;
}

void convert_frame(benchmark::State& state, PixelConverter converter, int bytes_per_pixel) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  const auto height = static_cast<std::int32_t>(state.range(1));
  Frame frame = make_frame(width, height);
  // The destination stride for the format. Rows are packed with no padding, so 640 pixels at 3
  // bytes give 1920 bytes a row.
  const std::ptrdiff_t pitch = std::ptrdiff_t(width) * bytes_per_pixel;
  for (auto _ : state) {
    for (std::int32_t y = 0; y < height; ++y) {
      // The converter is called once per row, as the display calls it. The source row starts y
      // times width words in.
      converter(frame.source.data() + std::size_t(y) * std::size_t(width), frame.destination.data() + y * pitch, width);
    }
    benchmark::DoNotOptimize(frame.destination.data());
    // Together with DoNotOptimize, this keeps the compiler from dropping destination writes that
    // are never read.
    benchmark::ClobberMemory();
  }
  // Counts 4 source bytes per pixel for every format, so each converter's rate compares directly
  // with memcpy_frame. At 256 x 256 that is 262144 bytes an iteration.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * width * height * 4);
}

void memcpy_frame(benchmark::State& state) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  const auto height = static_cast<std::int32_t>(state.range(1));
  Frame frame = make_frame(width, height);
  for (auto _ : state) {
    // The yardstick copies the whole frame in one call instead of row by row.
    std::memcpy(frame.destination.data(), frame.source.data(), frame.source.size() * 4);
    benchmark::DoNotOptimize(frame.destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * width * height * 4);
}

// Gives every benchmark below both frame sizes.
void frame_sizes(benchmark::internal::Benchmark* bench) { bench->Args({256, 256})->Args({640, 480}); }

}  // namespace

BENCHMARK(memcpy_frame)->Apply(frame_sizes);
// The captured converter and its destination bytes per pixel become convert_frame's last two
// arguments.
BENCHMARK_CAPTURE(convert_frame, copy32, convert_copy32, 4)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, swap32, convert_swap32, 4)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, rgb24, convert_rgb24, 3)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, bgr24, convert_bgr24, 3)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, rgb565, convert_rgb565, 2)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, bgr565, convert_bgr565, 2)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, rgb555, convert_rgb555, 2)->Apply(frame_sizes);
BENCHMARK_CAPTURE(convert_frame, bgr555, convert_bgr555, 2)->Apply(frame_sizes);
