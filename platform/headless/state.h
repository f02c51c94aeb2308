// The headless back-end's one state record, shared by its files. Private to platform/headless.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

struct PlatformWindow {
  WindowDesc desc;
  std::string title;
  WindowRect outer;
  std::int32_t client_width = 0;
  std::int32_t client_height = 0;
  bool cursor_hidden = false;
  bool accepts_drops = false;
  std::vector<std::pair<std::int32_t, std::string>> menu;
  std::deque<PlatformEvent> queue;
  std::deque<std::string> paths;  // the drop paths of queued events
  std::string current_path;       // the path of the event being handled
};

struct PlatformClipper {
  PlatformWindow* window = nullptr;
};

struct PlatformSurface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;
  PixelFormat format;
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<PlatformSurface> back_buffer;
  PlatformClipper* clipper = nullptr;
  bool locked = false;
};

struct PlatformPresenter {
  bool exclusive = false;
  std::int32_t mode_width = 0;
  std::int32_t mode_height = 0;
  std::int32_t mode_bits = 0;
};

struct PlatformWaveOut {
  WaveFormat format;
  std::span<const std::uint8_t> ring;
  bool playing = false;
  std::atomic<std::uint32_t> bytes_played{0};
};

struct HeadlessState {
  std::int32_t screen_width = 1024;
  std::int32_t screen_height = 768;
  PixelFormat desktop_format{true, 32, 0xFF0000, 0xFF00, 0xFF};
  std::vector<HeadlessDisplayMode> modes;
  std::int32_t row_padding = 0;
  std::array<bool, static_cast<std::size_t>(HeadlessRefusal::count)> refused{};

  PlatformWindow* window = nullptr;  // the one open window
  int windows_created = 0;
  std::vector<std::string> calls;
  HeadlessFrame last_frame;
  int frames_presented = 0;
  std::vector<HeadlessMessageBox> message_boxes;
  std::vector<bool> screen_saver_switches;
  std::vector<std::string> opened_files;
  std::atomic<PlatformWaveOut*> wave{nullptr};
  HeadlessExitObserver exit_observer = nullptr;
};

HeadlessState& headless_state();

inline bool headless_refused(HeadlessRefusal call) {
  return headless_state().refused[static_cast<std::size_t>(call)];
}

// The frame border of an overlapped window: left, top, right, bottom.
inline constexpr std::array<std::int32_t, 4> kHeadlessFrame{8, 31, 8, 8};
