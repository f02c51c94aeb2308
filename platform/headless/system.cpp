// The headless back-end's system services and its reset: message boxes, screen-saver
// switches and opened files are recorded, not shown. Main thread only.
#include <cstdio>
#include <cstdlib>

#include "platform/headless/state.h"
#include "platform/system.h"

// A function-local static, built on first use and shared by every headless file for the whole
// process.
HeadlessState& headless_state() {
  static HeadlessState state;
  return state;
}

// Null text or caption is recorded as empty, and owned records whether an owner window was given.
// Always reports success.
int platform_message_box(PlatformWindow* owner, const char* text, const char* caption) {
  headless_state().messageBoxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", owner != nullptr});
  return 1;
}

void platform_screen_saver_enable(bool enable) { headless_state().screenSaverSwitches.push_back(enable); }

// A null path is recorded as empty text.
int platform_open_for_viewing(const char* path) {
  headless_state().openedFiles.emplace_back(path != nullptr ? path : "");
  return 1;
}

// Always false, so no output stream counts as a terminal.
bool platform_stream_is_terminal(std::FILE*) { return false; }

// The observer runs first. All C streams are then flushed, because std::_Exit ends the process
// without atexit handlers or static destructors.
void platform_exit_process(int code) {
  if (headless_state().exitObserver != nullptr) headless_state().exitObserver(code);
  std::fflush(nullptr);
  std::_Exit(code);
}

void headless_reset() {
  HeadlessState& state = headless_state();
  // Any open window is destroyed before the rest is reset.
  if (state.window != nullptr) platform_window_destroy(state.window);
  state.screenWidth = 1024;
  state.screenHeight = 768;
  state.desktopFormat = {true, 32, 0xFF0000, 0xFF00, 0xFF};
  state.modes.clear();
  // Builds nine modes, three sizes each at 32, 24 and 16 bits, in that order.
  for (const auto& [width, height] : {std::pair{320, 240}, {640, 480}, {800, 600}}) {
    for (std::int32_t bits : {32, 24, 16}) state.modes.push_back({width, height, bits});
  }
  state.rowPadding = 0;
  state.refused = {};
  state.windowsCreated = 0;
  state.calls.clear();
  state.lastFrame = {};
  state.framesPresented = 0;
  state.messageBoxes.clear();
  state.screenSaverSwitches.clear();
  state.openedFiles.clear();
  state.exitObserver = nullptr;
  state.waveReaderThread = false;
  state.waveCaptureLimit = 0;
  state.screenOwner = nullptr;
  // The wave device and its ring are left as they are; only the settings for the next device are
  // cleared above.
  headless_set_tick_count(0);
}

void headless_set_screen_size(std::int32_t width, std::int32_t height) {
  headless_state().screenWidth = width;
  headless_state().screenHeight = height;
}

void headless_set_pixel_format(const PixelFormat& format) { headless_state().desktopFormat = format; }

void headless_set_display_modes(std::span<const HeadlessDisplayMode> modes) {
  headless_state().modes.assign(modes.begin(), modes.end());
}

void headless_set_row_padding(std::int32_t bytes) { headless_state().rowPadding = bytes; }

void headless_refuse(HeadlessRefusal call, bool refuse) {
  // Values at or beyond count are ignored, so count itself cannot be refused.
  if (call < HeadlessRefusal::count) headless_state().refused[static_cast<std::size_t>(call)] = refuse;
}

const std::vector<HeadlessMessageBox>& headless_message_boxes() { return headless_state().messageBoxes; }
const std::vector<bool>& headless_screen_saver_switches() { return headless_state().screenSaverSwitches; }
const std::vector<std::string>& headless_opened_files() { return headless_state().openedFiles; }

void headless_set_exit_observer(HeadlessExitObserver observer) { headless_state().exitObserver = observer; }
