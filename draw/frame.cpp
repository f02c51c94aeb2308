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

void fill_background() {
  if (framebuffer_pixels == nullptr) return;
  const std::int64_t count = std::int64_t{framebuffer_width} * framebuffer_height;
  for (std::int64_t i = 0; i < count; ++i) framebuffer_pixels[i] = static_cast<std::uint32_t>(i);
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
