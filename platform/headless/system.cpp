// The headless back-end's system services and its reset: message boxes, screen-saver
// switches and opened files are recorded, not shown. Main thread only.
#include <cstdio>
#include <cstdlib>

#include "platform/headless/state.h"
#include "platform/system.h"

HeadlessState& headless_state() {
  static HeadlessState state;
  return state;
}

int platform_message_box(PlatformWindow* owner, const char* text, const char* caption) {
  headless_state().message_boxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", owner != nullptr});
  return 1;
}

void platform_screen_saver_enable(bool enable) { headless_state().screen_saver_switches.push_back(enable); }

int platform_open_for_viewing(const char* path) {
  headless_state().opened_files.emplace_back(path != nullptr ? path : "");
  return 1;
}

void platform_exit_process(int code) {
  if (headless_state().exit_observer != nullptr) headless_state().exit_observer(code);
  std::fflush(nullptr);
  std::_Exit(code);
}

void headless_reset() {
  HeadlessState& state = headless_state();
  if (state.window != nullptr) platform_window_destroy(state.window);
  state.screen_width = 1024;
  state.screen_height = 768;
  state.desktop_format = {true, 32, 0xFF0000, 0xFF00, 0xFF};
  state.modes.clear();
  for (const auto& [width, height] : {std::pair{320, 240}, {640, 480}, {800, 600}}) {
    for (std::int32_t bits : {32, 24, 16}) state.modes.push_back({width, height, bits});
  }
  state.row_padding = 0;
  state.refused = {};
  state.windows_created = 0;
  state.calls.clear();
  state.last_frame = {};
  state.frames_presented = 0;
  state.message_boxes.clear();
  state.screen_saver_switches.clear();
  state.opened_files.clear();
  state.exit_observer = nullptr;
  headless_set_tick_count(0);
}

void headless_set_screen_size(std::int32_t width, std::int32_t height) {
  headless_state().screen_width = width;
  headless_state().screen_height = height;
}

void headless_set_pixel_format(const PixelFormat& format) { headless_state().desktop_format = format; }

void headless_set_display_modes(std::span<const HeadlessDisplayMode> modes) {
  headless_state().modes.assign(modes.begin(), modes.end());
}

void headless_set_row_padding(std::int32_t bytes) { headless_state().row_padding = bytes; }

void headless_refuse(HeadlessRefusal call, bool refuse) {
  if (call < HeadlessRefusal::count) headless_state().refused[static_cast<std::size_t>(call)] = refuse;
}

const std::vector<HeadlessMessageBox>& headless_message_boxes() { return headless_state().message_boxes; }
const std::vector<bool>& headless_screen_saver_switches() { return headless_state().screen_saver_switches; }
const std::vector<std::string>& headless_opened_files() { return headless_state().opened_files; }

void headless_set_exit_observer(HeadlessExitObserver observer) { headless_state().exit_observer = observer; }
