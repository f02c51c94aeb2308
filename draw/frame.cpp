// The framebuffer variables and the two operations on the whole frame (see frame.h).
#include "draw/frame.h"

std::int32_t framebuffer_width = 256;
std::int32_t framebuffer_height = 256;
std::uint32_t* framebuffer_pixels = nullptr;
std::uint32_t* framebuffer_last_pixel = nullptr;
std::uint32_t frame_time = 0;

void refresh_framebuffer_geometry() {
  if (framebuffer_pixels == nullptr) {
    framebuffer_last_pixel = nullptr;
    return;
  }
  const std::int64_t count = std::int64_t{framebuffer_width} * framebuffer_height;
  framebuffer_last_pixel = count > 0 ? framebuffer_pixels + (count - 1) : framebuffer_pixels;
}

void fill_background() {
  if (framebuffer_pixels == nullptr) return;
  const std::int64_t count = std::int64_t{framebuffer_width} * framebuffer_height;
  for (std::int64_t i = 0; i < count; ++i) framebuffer_pixels[i] = static_cast<std::uint32_t>(i);
}
