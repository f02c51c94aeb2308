// Opening and closing the display: full-screen fitting, the window, and the presentation objects
// in their fallback orders. Owns the display's one state record (internal.h). Main thread only.
#include <array>
#include <cstring>

#include "display/display.h"
#include "display/events.h"
#include "display/internal.h"
#include "draw/frame.h"
#include "platform/system.h"

// Opens and closes the single display. display_open fits the requested size when full-screen is
// asked for, makes a presenter, then builds either the exclusive full-screen path or the framed
// window path, and last picks a pixel converter for the primary surface's format. Every step reads
// and writes this one display_state record, filling in its window, presenter, surfaces, clipper
// and converter in turn. Any failure goes through display_release_all, so a failed open keeps
// nothing half-made; display_close uses the same release and, given an exit flag, ends the
// process.
DisplayState display_state;

namespace {

struct ModeSize {
  std::int32_t width, height;
};
constexpr std::array<ModeSize, 3> kFullScreenModes{{{320, 240}, {640, 480}, {800, 600}}};

// Integer arithmetic: 640 x 480 gives 480*4/3 = 640, true; 256 x 256 gives 341, false.
bool is_four_by_three(std::int64_t width, std::int64_t height) { return height * 4 / 3 == width; }

void store_title(const char* title) {
  std::array<char, 256>& stored = display_state.title;
  // At most 255 characters are copied and the last byte is forced to zero, so a longer title is
  // cut rather than left unterminated.
  std::strncpy(stored.data(), title, stored.size() - 1);
  stored.back() = '\0';
}

WindowDesc window_desc(WindowStyle style, const WindowRect& outer) {
  WindowDesc desc;
  desc.title = display_state.title.data();
  desc.style = style;
  desc.outer = outer;
  // Only the framed window is shown at creation and given the arrow cursor; the full-screen popup
  // gets neither.
  desc.show = style == WindowStyle::overlapped;
  desc.arrowCursor = style == WindowStyle::overlapped;
  desc.icon = display_state.icon.pixels != nullptr ? &display_state.icon : nullptr;
  desc.handler = display_window_procedure;
  return desc;
}

// Exclusive ownership, a 32-, 24- or 16-bit mode, and a primary surface with two, one or
// (useless here, it has no back buffer to draw in) no back buffers.
bool open_full_screen() {
  DisplayState& d = display_state;
  d.window = platform_window_create(window_desc(WindowStyle::popup, {}));
  if (d.window == nullptr) return false;
  if (!presenter_set_ownership(d.presenter, d.window, ScreenOwnership::exclusive_full_screen)) return false;
  // Tries 32, then 24, then 16 bits per pixel at the fitted size, each only when the one before
  // failed.
  if (!presenter_set_display_mode(d.presenter, d.width, d.height, 32) &&
      !presenter_set_display_mode(d.presenter, d.width, d.height, 24) &&
      !presenter_set_display_mode(d.presenter, d.width, d.height, 16)) {
    return false;
  }
  // The first primary surface that can be made ends the loop; with none, the open fails.
  for (int back_buffers : {2, 1, 0}) {
    d.primary = presenter_create_primary(d.presenter, back_buffers);
    if (d.primary != nullptr) break;
  }
  if (d.primary == nullptr) return false;
  d.drawing = surface_back_buffer(d.primary);
  return d.drawing != nullptr;
}

// A framed window centred on the screen, a primary surface, an off-screen surface to draw in
// and a clipper that keeps the blit inside the window.
bool open_windowed() {
  DisplayState& d = display_state;
  const WindowRect frame = platform_window_frame_for_client(WindowStyle::overlapped, d.width, d.height);
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  platform_screen_size(&screen_width, &screen_height);
  // Centres the frame by halving the spare screen room, e.g. a 1024-wide screen and a 270-wide
  // frame give x = (1024 - 270) >> 1 = 377.
  const WindowRect outer{(screen_width - frame.width) >> 1, (screen_height - frame.height) >> 1, frame.width,
                         frame.height};
  d.window = platform_window_create(window_desc(WindowStyle::overlapped, outer));
  if (d.window == nullptr) return false;
  platform_window_add_menu_command(d.window, kZoom1Command, "Zoom 1 x 1");
  platform_window_add_menu_command(d.window, kZoom2Command, "Zoom 2 x 2");
  d.outerWidth = frame.width;
  d.outerHeight = frame.height;
  if (!presenter_set_ownership(d.presenter, d.window, ScreenOwnership::shared_window)) return false;
  d.primary = presenter_create_primary(d.presenter, 0);
  if (d.primary == nullptr) return false;
  d.offscreen = presenter_create_offscreen(d.presenter, d.width, d.height);
  if (d.offscreen == nullptr) return false;
  d.drawing = d.offscreen;
  d.clipper = presenter_create_clipper(d.presenter);
  // Short-circuit order: the clipper is bound to the window, then attached to the primary, each
  // step only if the previous one succeeded.
  return d.clipper != nullptr && clipper_set_window(d.clipper, d.window) && surface_set_clipper(d.primary, d.clipper);
}

// The screen must be RGB (no palette) in one of the formats the converters know.
bool choose_converter() {
  PixelFormat format;
  if (!surface_pixel_format(display_state.primary, &format) || !format.rgb) return false;
  display_state.converter = choose_pixel_converter(format.bits, format.redMask, format.greenMask, format.blueMask);
  return display_state.converter != nullptr;
}

int fail_open() {
  display_release_all();
  return 0;
}

}  // namespace

// Already 4:3 returns true untouched. Otherwise true needs a mode strictly larger in both sizes,
// and the size raised to at least 640 x 480 must be 4:3. 256 x 256 fits under 320 x 240's 640 x
// 480 neighbour, is raised to 640 x 480, and returns true; 700 x 500 stays 700 x 500 and returns
// false, since 500*4/3 = 666.
bool fit_full_screen_size(std::int32_t* width, std::int32_t* height) {
  std::int64_t w = *width;
  std::int64_t h = *height;
  if (is_four_by_three(w, h)) return true;
  bool full_screen = false;
  for (const ModeSize& mode : kFullScreenModes) {
    if (h < mode.height && w < mode.width) {
      full_screen = true;
      break;
    }
  }
  if (h < 480) h = 480;
  if (w < 640) w = 640;
  if (!is_four_by_three(w, h)) full_screen = false;
  *width = static_cast<std::int32_t>(w);
  *height = static_cast<std::int32_t>(h);
  return full_screen;
}

void display_set_icon(const std::uint32_t* pixels, std::uint32_t transparent_key) {
  display_state.icon = {pixels, transparent_key};
}

int display_open(const char* title, std::int32_t* width, std::int32_t* height) {
  DisplayState& d = display_state;
  if (title != nullptr) store_title(title);
  if (width != nullptr && height != nullptr) {
    d.width = *width;
    d.height = *height;
    d.widthPointer = width;
    d.heightPointer = height;
  }
  if (d.fullScreen && d.widthPointer != nullptr && d.heightPointer != nullptr) {
    // When fitting fails, full-screen is dropped, yet the caller's variables still receive the
    // possibly raised size.
    if (!fit_full_screen_size(&d.width, &d.height)) d.fullScreen = 0;
    *d.widthPointer = d.width;
    *d.heightPointer = d.height;
  }
  // Returns before any release, so a display already open stays as it was.
  if (d.width <= 0 || d.height <= 0) return 0;

  display_release_all();  // an open display is re-made, not leaked
  d.presenter = presenter_create();
  if (d.presenter == nullptr) return fail_open();
  const bool made = d.fullScreen ? open_full_screen() : open_windowed();
  // The converter is chosen only after the surfaces exist, because it reads the primary's pixel
  // format.
  if (!made || !choose_converter()) return fail_open();

  platform_screen_saver_enable(false);
  platform_window_accept_drops(d.window, true);
  refresh_framebuffer_geometry();
  return 1;
}

// Surfaces go before the presenter; the display mode is restored and ownership handed back to the
// shared window before the presenter is released; the window is destroyed last, after the record
// no longer points at it.
void display_release_all() {
  DisplayState& d = display_state;
  surface_release(d.offscreen);
  d.offscreen = nullptr;
  surface_release(d.primary);  // takes its back buffers with it
  d.primary = nullptr;
  d.drawing = nullptr;
  clipper_release(d.clipper);
  d.clipper = nullptr;
  if (d.presenter != nullptr) {
    presenter_restore_display_mode(d.presenter);
    if (d.window != nullptr) presenter_set_ownership(d.presenter, d.window, ScreenOwnership::shared_window);
    presenter_release(d.presenter);
    d.presenter = nullptr;
  }
  PlatformWindow* window = d.window;
  d.window = nullptr;
  platform_window_destroy(window);
  d.converter = nullptr;
}

void display_close(int exit_flag) {
  display_release_all();
  // With a zero flag only the release happens and the call returns, leaving the toggle free to
  // re-open.
  if (exit_flag != 0) {
    display_call_exit_hook();
    platform_screen_saver_enable(true);
    platform_exit_process(0);
  }
}
