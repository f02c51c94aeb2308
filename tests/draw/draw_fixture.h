// A framebuffer for drawing tests, with guard zones on both sides, and pictures from ASCII art.
//
// The frame lies inside a larger store: a guard zone before its first pixel, then the whole
// 640 x 480 capacity (of which the current frame is the front part), then a guard zone. Every
// pixel starts as kUntouched, so a test sees exactly what a routine wrote and anything it wrote
// outside the frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "draw/frame.h"
#include "draw/image.h"
#include "draw/packed.h"

inline constexpr std::uint32_t kUntouched = 0xDEADBEEF;

class FramebufferTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kGuard = 4096;

  void SetUp() override {
    store_.assign(kGuard + kFramebufferCapacityPixels + kGuard, kUntouched);
    use_size(256, 256);
    frame_time = 0;
  }
  void TearDown() override {
    framebuffer_pixels = nullptr;
    framebuffer_width = framebuffer_height = 256;
    refresh_framebuffer_geometry();
  }

  void use_size(int width, int height) {
    framebuffer_pixels = store_.data() + kGuard;
    framebuffer_width = width;
    framebuffer_height = height;
    refresh_framebuffer_geometry();
  }

  std::uint32_t at(int x, int y) const { return framebuffer_pixels[y * framebuffer_width + x]; }

  // The frame's pixels, row-major, width x height of them.
  std::vector<std::uint32_t> frame() const {
    return {framebuffer_pixels, framebuffer_pixels + framebuffer_width * framebuffer_height};
  }

  // Number of store pixels outside the current frame that were written.
  int writes_outside_frame() const {
    const std::size_t frame_end = kGuard + static_cast<std::size_t>(framebuffer_width * framebuffer_height);
    int count = 0;
    for (std::size_t i = 0; i < store_.size(); ++i)
      if ((i < kGuard || i >= frame_end) && store_[i] != kUntouched) ++count;
    return count;
  }

  std::vector<std::uint32_t> store_;
};

// A picture as art rows: '.' see-through, '0'..'9' and 'a'..'f' palette indices.
struct ArtPicture {
  int width = 0, height = 0;
  std::vector<std::int8_t> indices;
};

inline ArtPicture art(std::initializer_list<std::string_view> rows) {
  ArtPicture picture;
  picture.height = static_cast<int>(rows.size());
  for (std::string_view row : rows) {
    picture.width = static_cast<int>(row.size());
    for (char c : row)
      picture.indices.push_back(c == '.' ? kPackedTransparent
                                         : static_cast<std::int8_t>(c <= '9' ? c - '0' : c - 'a' + 10));
  }
  return picture;
}

// Sixteen colours that tell the palette indices apart (and from kUntouched).
inline std::vector<std::uint32_t> test_palette() {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 16; ++i) palette.push_back(0x101000u * (i + 1) + i);
  return palette;
}

inline const RunImage* convert(const ArtPicture& picture) {
  const auto palette = test_palette();
  const auto packed = pack_image_bytes(picture.indices, picture.width, picture.height, palette);
  return convert_packed_image(packed);
}

// A solid width x height picture whose pixel (x, y) has index (x + 3y) % 16: any shift of
// it shows.
inline ArtPicture pattern(int width, int height) {
  ArtPicture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.indices.push_back(static_cast<std::int8_t>((x + 3 * y) % 16));
  return picture;
}
