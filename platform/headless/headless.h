// The headless back-end's controls: what tests use to script the platform and read what it did.
//
// Everything is in memory and deterministic: a screen whose size, pixel format, display modes
// and refusals the test chooses; input events the test queues; a clock the test moves; a
// wave device whose play position the test advances; and a record of what the program asked
// for (message boxes, screen-saver switches, opened files, presentation calls, presented frames).
// headless_reset() puts all of it back to the defaults listed below.
// Main thread (the test's) unless stated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/wave_out.h"
#include "platform/window.h"

// The clock (platform/clock.h): set it, or move it on. platform_sleep on the test's thread also moves
// it; on a thread started through platform_thread_start it sleeps for real instead.
void headless_set_tick_count(std::uint32_t ms);
void headless_advance_clock(std::uint32_t ms);

// >>setup

// Back to the defaults: a 1024 x 768 screen, 32-bit 0xFF0000/0xFF00/0xFF pixels, display modes
// 320 x 240, 640 x 480 and 800 x 600 at 32, 24 and 16 bits, a window frame of 8 pixels left,
// right and bottom and 31 on top, rows without padding, nothing refused, no window, no events,
// empty records, clock at 0, exits not intercepted. Does not touch the display's own state.
void headless_reset();

void headless_set_screen_size(std::int32_t width, std::int32_t height);

// The windowed desktop's format, and the full-screen format at its bit depth (other depths get
// the usual 24-bit or 5-6-5 layout).
void headless_set_pixel_format(const PixelFormat& format);

struct HeadlessDisplayMode {
  std::int32_t width, height, bits;
};
void headless_set_display_modes(std::span<const HeadlessDisplayMode> modes);

// Extra bytes at the end of every surface row, so that the pitch differs from the row size.
void headless_set_row_padding(std::int32_t bytes);

// Calls the back-end can be told to refuse.
enum class HeadlessRefusal : std::uint8_t {
  presenter_create,
  window_create,
  exclusive_ownership,
  shared_ownership,
  primary_with_2_back_buffers,
  primary_with_1_back_buffer,
  primary_plain,
  offscreen,
  clipper_create,
  clipper_window,
  surface_clipper,
  pixel_format,
  lock,
  wave_open,
  thread_start,
  count
};
void headless_refuse(HeadlessRefusal call, bool refuse = true);

// >>input

// Queues an event for the current window, as the user would cause it (the path is copied).
void headless_push_event(const PlatformEvent& event);

// >>records

// The presentation calls made, in order, as short texts such as "display_mode 640x480x32",
// "primary 2", "offscreen 256x256", "flip", "blit 256x256 -> 512x512".
const std::vector<std::string>& headless_presentation_calls();
void headless_clear_presentation_calls();

struct HeadlessWindowInfo {
  bool open = false;
  std::string title;
  WindowStyle style = WindowStyle::overlapped;
  WindowRect outer;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;
  bool shown = false;
  bool cursorHidden = false;
  bool acceptsDrops = false;
  const std::uint32_t* iconPixels = nullptr;
  std::vector<std::pair<std::int32_t, std::string>> menuCommands;
};
HeadlessWindowInfo headless_window();
int headless_windows_created();

// The last presented frame: the surface it came from, as the screen would show it.
struct HeadlessFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;
  PixelFormat format;
  std::vector<std::uint8_t> bytes;  // height rows of pitch bytes
  bool flipped = false;             // full-screen flip, else windowed blit
};
const HeadlessFrame& headless_last_frame();
int headless_frames_presented();
// Pixel (x, y) of the last frame as 0x00RRGGBB, decoded through the format's masks.
std::uint32_t headless_frame_pixel(std::int32_t x, std::int32_t y);
// Writes the last frame as a binary PPM image, for a person to look at. 1 on success.
int headless_write_frame_ppm(const char* path);

struct HeadlessMessageBox {
  std::string text;
  std::string caption;
  bool owned = false;
};
const std::vector<HeadlessMessageBox>& headless_message_boxes();
const std::vector<bool>& headless_screen_saver_switches();  // each enable (true) or disable (false)
const std::vector<std::string>& headless_opened_files();

// >>wave

// Plays that many bytes of the ring (through wave_ring_play, so a late block is silence) and
// returns when they are played. Nothing happens without a device; before play or after a
// reset it plays silence, which does not count as played.
void headless_wave_advance(std::uint32_t bytes);
// For the devices opened from now on (headless_reset: neither): play on a reader thread of the
// device's own, in SDL-sized pieces, as SDL's audio callback does; keep up to max_bytes of what
// was played (silence included) for headless_wave_captured.
void headless_wave_use_reader_thread(bool use);
void headless_wave_keep_capture(std::size_t max_bytes);
std::vector<std::uint8_t> headless_wave_captured();
bool headless_wave_open();
bool headless_wave_playing();
WaveFormat headless_wave_format();
std::span<const std::uint8_t> headless_wave_ring();

// >>exit

// A test's last look before platform_exit_process ends the (death-test child) process: called
// with the exit code, then the process ends as usual. Null: none.
using HeadlessExitObserver = void (*)(int code);
void headless_set_exit_observer(HeadlessExitObserver observer);
