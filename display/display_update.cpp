// Showing frames: the per-frame update with its pacing, the windowed repaint, the full-screen
// toggle and the small accessors. Main thread only.
#include <algorithm>

#include "display/display.h"
#include "display/internal.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace {

// Sleeps until the frame period has passed since the previous paced frame: what is left of it
// in one sleep (at least 1 ms), checked again on waking, so the main thread neither spins nor
// wakes a dozen times a frame.
void pace_frame() {
  std::uint32_t now = platform_tick_count();
  do {
    const std::uint32_t passed = now - display_state.lastFrameTime;
    platform_sleep(passed < kMinFrameMilliseconds ? kMinFrameMilliseconds - passed : 1);
    now = platform_tick_count();
  } while (now - display_state.lastFrameTime < kMinFrameMilliseconds);
  display_state.lastFrameTime = now;
}

void convert_frame(const std::uint32_t* framebuffer, const SurfaceLock& lock) {
  // The surface was made at the presentation size; the bounds still come from what it says it has.
  const std::int32_t rows = std::min(display_state.height, lock.height);
  const std::int32_t columns = std::min(display_state.width, lock.width);
  for (std::int32_t y = 0; y < rows; ++y) {
    display_state.converter(framebuffer + std::size_t(y) * std::size_t(display_state.width),
                        lock.pixels + std::ptrdiff_t(y) * lock.pitch, columns);
  }
}

// Closes and re-opens in the other mode. 1 when the new mode is up.
int switch_mode() {
  DisplayState& d = display_state;
  if (!d.fullScreen) {
    d.savedWidth = d.width;
    d.savedHeight = d.height;
  } else {
    d.width = d.savedWidth;
    d.height = d.savedHeight;
    if (d.widthPointer != nullptr) *d.widthPointer = d.width;
    if (d.heightPointer != nullptr) *d.heightPointer = d.height;
  }
  display_close(0);
  d.fullScreen = !d.fullScreen;
  return display_open(nullptr, nullptr, nullptr);
}

}  // namespace

int display_update(const std::uint32_t* framebuffer) {
  display_dispatch_pending();
  DisplayState& d = display_state;
  if (d.fullScreen && !d.appActive) return 1;
  if (d.drawing == nullptr || d.converter == nullptr || framebuffer == nullptr) return 0;

  surface_restore(d.primary);
  if (!d.fullScreen) surface_restore(d.offscreen);
  SurfaceLock lock;
  if (!surface_lock(d.drawing, &lock)) return 0;
  convert_frame(framebuffer, lock);
  surface_unlock(d.drawing);

  if (d.fullScreen) {
    surface_flip(d.primary);
  } else {
    display_present_window();
  }
  pace_frame();
  return 1;
}

void display_present_window() {
  const DisplayState& d = display_state;
  if (d.primary == nullptr || d.offscreen == nullptr) return;
  surface_blit_to_window(d.primary, d.offscreen, d.width, d.height, d.window);
}

void display_toggle_full_screen() {
  if (switch_mode()) return;
  if (switch_mode()) return;  // back in the mode we came from
  // Neither mode opens any more: rather than run on without surfaces, say so and stop.
  display_release_all();
  platform_message_box(nullptr, kDisplayFailureText, kDisplayFailureCaption);
  display_call_exit_hook();
  platform_screen_saver_enable(true);
  platform_exit_process(1);
}

int display_message_box(const char* text, const char* caption) {
  return platform_message_box(display_state.window, text != nullptr ? text : "", caption != nullptr ? caption : "info");
}

void display_dispatch_pending() {
  PlatformEvent event;
  // The window may change under us (the End key re-opens the display), so look it up each time.
  while (display_state.window != nullptr && platform_window_next_event(display_state.window, &event)) {
    display_window_procedure(event);
  }
}

int display_is_full_screen() { return display_state.fullScreen; }
