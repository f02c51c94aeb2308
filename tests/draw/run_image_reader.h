// Reads a run image back into a grid of colours, for tests that compare pictures pixel by pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/image.h"

// The image's pixels, row-major, width x height of them; see_through where it is transparent.
inline std::vector<std::uint32_t> read_run_image(const RunImage* image, std::uint32_t see_through) {
  const auto words = run_image_words(image);
  const int width = image_width(image), height = image_height(image);
  std::vector<std::uint32_t> grid(static_cast<std::size_t>(width * height), see_through);
  std::size_t at = 3;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t runs = words[at++];
    std::uint32_t x = 0;
    for (std::uint32_t r = 0; r < runs; ++r) {
      x += words[at];
      const std::uint32_t length = words[at + 1];
      at += 2;
      for (std::uint32_t i = 0; i < length; ++i) grid[static_cast<std::size_t>(y * width) + x + i] = words[at++];
      x += length;
    }
  }
  return grid;
}
