// The frame being drawn: the game's framebuffer and the frame clock.
//
// Owns the process-wide framebuffer variables. Who touches them:
// - game start-up allocates the pixels once (room for 640 x 480) and never frees them;
// - the display writes the width and height through pointers when it opens or toggles
//   full-screen (256 x 256 windowed, 640 x 480 full-screen), then calls
//   refresh_framebuffer_geometry();
// - the frame loop writes frame_time at the start of every frame;
// - draw/ reads all of it: it is the only place that turns coordinates into pixel addresses.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixels are 0x00RRGGBB, rows top to bottom, framebuffer_width words per row.
inline constexpr std::size_t kFramebufferCapacityPixels = 640 * 480;

extern std::int32_t framebuffer_width;   // 256 at program start
extern std::int32_t framebuffer_height;  // 256 at program start
extern std::uint32_t* framebuffer_pixels;      // null until start-up allocates it
extern std::uint32_t* framebuffer_last_pixel;  // pixel number width x height - 1: the blits' lower clip

// The millisecond tick count taken at the start of the current frame; game timers compare with it.
extern std::uint32_t frame_time;

// The pixels drawing may write now: offsets 0 .. count - 1 from pixels, width pixels per row,
// never beyond the last pixel nor the buffer's capacity.
struct FrameTarget {
  std::uint32_t* pixels = nullptr;
  std::int64_t width = 0;
  std::int64_t count = 0;
};

// Fills target from the framebuffer variables; false (nothing may be drawn) before start-up
// has allocated the pixels or when the size is empty.
bool current_frame_target(FrameTarget& target);

// Re-derives the last-pixel limit from the width and height. The display calls it after every open.
void refresh_framebuffer_geometry();

// Writes to every pixel i (row-major, 0 .. width x height - 1) the colour value i itself:
// with width 256, blue rises with x and green with y.
void fill_background();
