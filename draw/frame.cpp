// The framebuffer variables, the drawing code's state record and the two operations on the
// whole frame (see frame.h). Main thread only.
#include "draw/frame.h"

#include <algorithm>

#include "draw/internal.h"

std::int32_t framebuffer_width = 256;
std::int32_t framebuffer_height = 256;
std::uint32_t* framebuffer_pixels = nullptr;
std::uint32_t* framebuffer_last_pixel = nullptr;
std::uint32_t frame_time = 0;

DrawState draw_state;

void refresh_framebuffer_geometry() {
  if (framebuffer_pixels == nullptr) {
    framebuffer_last_pixel = nullptr;
    return;
  }
  const std::int64_t count = std::int64_t{framebuffer_width} * framebuffer_height;
  framebuffer_last_pixel = count > 0 ? framebuffer_pixels + (count - 1) : framebuffer_pixels;
}

// Eight pixels at a time, which the compiler writes as vector stores: the frame loop fills the
// whole frame 77 times a second.
void fill_background() {
  if (framebuffer_pixels == nullptr) return;
  const std::int64_t count = std::int64_t{framebuffer_width} * framebuffer_height;
  std::uint32_t* pixel = framebuffer_pixels;
  std::uint32_t value = 0;
  for (std::int64_t left = count; left > 0; left -= 8, pixel += 8, value += 8) {
    if (left < 8) {
      for (std::int64_t k = 0; k < left; ++k) pixel[k] = value + static_cast<std::uint32_t>(k);
      break;
    }
    for (std::uint32_t k = 0; k < 8; ++k) pixel[k] = value + k;
  }
}

bool current_frame_target(FrameTarget& target) {
  if (framebuffer_pixels == nullptr || framebuffer_last_pixel == nullptr || framebuffer_width <= 0)
    return false;
  target.pixels = framebuffer_pixels;
  target.width = framebuffer_width;
  target.count = std::min<std::int64_t>(framebuffer_last_pixel - framebuffer_pixels + 1,
                                        static_cast<std::int64_t>(kFramebufferCapacityPixels));
  return target.count > 0;
}
