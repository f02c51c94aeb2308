// The headless back-end's one state record, shared by its files. Private to platform/headless.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"

struct PlatformWindow {
  WindowDesc desc;
  std::string title;
  WindowRect outer;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;
  bool cursorHidden = false;
  bool acceptsDrops = false;
  std::vector<std::pair<std::int32_t, std::string>> menu;
  std::deque<PlatformEvent> queue;
  std::deque<std::string> paths;  // the drop paths of queued events
  std::string currentPath;       // the path of the event being handled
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
  std::unique_ptr<PlatformSurface> backBuffer;
  PlatformClipper* clipper = nullptr;
  bool locked = false;
};

struct PlatformPresenter {
  bool exclusive = false;
  std::int32_t modeWidth = 0;
  std::int32_t modeHeight = 0;
  std::int32_t modeBits = 0;
};

// The wave device. The lock guards everything below it; the reader thread, when there is one,
// plays what the test asks for (bytesAsked) and counts it done.
struct PlatformWaveOut {
  WaveFormat format;
  std::mutex lock;
  std::condition_variable wake;
  WaveRing* ring = nullptr;
  bool playing = false;
  std::size_t captureLimit = 0;
  std::vector<std::uint8_t> captured;
  std::thread reader;
  bool readerStop = false;
  std::uint64_t bytesAsked = 0;
  std::uint64_t bytesDone = 0;
};

struct HeadlessState {
  std::int32_t screenWidth = 1024;
  std::int32_t screenHeight = 768;
  PixelFormat desktopFormat{true, 32, 0xFF0000, 0xFF00, 0xFF};
  std::vector<HeadlessDisplayMode> modes;
  std::int32_t rowPadding = 0;
  std::array<bool, static_cast<std::size_t>(HeadlessRefusal::count)> refused{};

  std::atomic<std::uint32_t> now{0};  // the clock, in milliseconds; any thread reads it
  PlatformWindow* window = nullptr;  // the one open window
  PlatformWindow* screenOwner = nullptr;  // the window that owns the screen
  int windowsCreated = 0;
  std::vector<std::string> calls;
  HeadlessFrame lastFrame;
  int framesPresented = 0;
  std::vector<HeadlessMessageBox> messageBoxes;
  std::vector<bool> screenSaverSwitches;
  std::vector<std::string> openedFiles;
  std::atomic<PlatformWaveOut*> wave{nullptr};
  bool waveReaderThread = false;       // the next device plays on a reader thread of its own
  std::size_t waveCaptureLimit = 0;    // the next device keeps up to this many bytes it played
  HeadlessExitObserver exitObserver = nullptr;
};

HeadlessState& headless_state();

// True on the threads the program started through platform_thread_start.
extern thread_local bool headless_on_platform_thread;

inline bool headless_refused(HeadlessRefusal call) {
  return headless_state().refused[static_cast<std::size_t>(call)];
}

// The frame border of an overlapped window: left, top, right, bottom.
inline constexpr std::array<std::int32_t, 4> kHeadlessFrame{8, 31, 8, 8};
