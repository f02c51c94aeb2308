// The platform probe: the display on the program's own back-end with every window-event hook
// registered, each printing one line of what it was given, so that a script can drive the
// window from outside and read what reached the hooks. Draws the background gradient each
// frame. Every dropped file reaches the file-drop hook, where the game's drop rule
// (game/drop.h) sends it on: a module to "switch_module", anything else to "file_drop", which
// then opens it for viewing, as the debug log is. Also prints a line whenever the presentation
// mode or size changes.
// Lines: "frame L T W H" (the outer rectangle of a framed window whose client area is
// 256 x 256, from platform_window_frame_for_client), "ready WxH", "mode windowed|full_screen
// WxH", "key_down N", "key_up N", "button_down B", "button_up B", "window_change",
// "focus_lost", "mouse_move X Y", "file_drop PATH", "viewer_opened 0|1", "switch_module PATH",
// "wheel 0|1", "exit".
// Usage: platform_probe [title] (default "[platform probe]"). Main thread only; the process
// ends when the window is closed (code 0).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/display.h"
#include "display/events.h"
#include "display/pointer.h"
#include "draw/frame.h"
#include "game/drop.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

void say(const char* format, int value) {
  std::printf(format, value);
  std::fflush(stdout);
}

void on_key_down(int key) { say("key_down %d\n", key); }
void on_key_up(int key) { say("key_up %d\n", key); }
void on_button_down(int button) { say("button_down %d\n", button); }
void on_button_up(int button) { say("button_up %d\n", button); }
void on_window_change() { say("window_change\n", 0); }
void on_focus_lost() { say("focus_lost\n", 0); }
void on_exit() { say("exit\n", 0); }
void on_wheel(int towards_user) { say("wheel %d\n", towards_user); }

void on_mouse_move() {
  std::printf("mouse_move %d %d\n", int(mouse_x), int(mouse_y));
  std::fflush(stdout);
}

void inspect(const char* path) {
  std::printf("file_drop %s\n", path);
  say("viewer_opened %d\n", platform_open_for_viewing(path));
}

int switch_module(const char* path) {
  std::printf("switch_module %s\n", path);
  std::fflush(stdout);
  return 1;
}

void report_mode_changes() {
  static int last_full_screen = -1;
  static std::int32_t last_width = -1;
  static std::int32_t last_height = -1;
  const std::int32_t width = framebuffer_width;  // the display rewrites them when the mode changes
  const std::int32_t height = framebuffer_height;
  const int full_screen = display_is_full_screen();
  if (full_screen == last_full_screen && width == last_width && height == last_height) return;
  last_full_screen = full_screen;
  last_width = width;
  last_height = height;
  std::printf("mode %s %dx%d\n", full_screen ? "full_screen" : "windowed", int(width), int(height));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::uint32_t> pixels(kFramebufferCapacityPixels);
  framebuffer_pixels = pixels.data();
  framebuffer_width = 256;
  framebuffer_height = 256;
  refresh_framebuffer_geometry();
  if (!display_open(argc > 1 ? argv[1] : "[platform probe]", &framebuffer_width, &framebuffer_height)) {
    std::puts("the display did not open");
    return 1;
  }
  display_set_event_hooks({on_key_down, on_key_up, on_button_down, on_button_up, on_window_change, on_focus_lost,
                           on_mouse_move, on_file_dropped, on_exit, on_wheel});
  set_drop_routes({switch_module, inspect});
  const WindowRect frame = platform_window_frame_for_client(WindowStyle::overlapped, 256, 256);
  std::printf("frame %d %d %d %d\n", int(frame.x), int(frame.y), int(frame.width), int(frame.height));
  std::printf("ready %dx%d\n", int(framebuffer_width), int(framebuffer_height));
  for (;;) {
    report_mode_changes();
    fill_background();
    display_update(framebuffer_pixels);
  }
}
