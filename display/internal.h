// The display's private state, shared by its own files (open and close, update, window
// procedure) and read by its tests. Nothing outside display/ and tests/display/ includes it.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "display/events.h"
#include "display/pixel_convert.h"
#include "platform/present.h"
#include "platform/window.h"

// The display's one state record: everything display_reset_for_tests puts back.
struct DisplayState {
  std::array<char, 256> title{};  // the window title, cut to 255 characters
  std::int32_t width = 0;  // the presentation size: the blit source and the rows of each update
  std::int32_t height = 0;
  std::int32_t* widthPointer = nullptr;  // the caller's own size variables
  std::int32_t* heightPointer = nullptr;
  std::int32_t savedWidth = 0;  // the windowed size, kept while full-screen is in force
  std::int32_t savedHeight = 0;
  int fullScreen = 0;
  int appActive = 0;

  PlatformWindow* window = nullptr;
  std::int32_t outerWidth = 0;  // the window with its frame at zoom 1 (windowed)
  std::int32_t outerHeight = 0;
  std::int32_t clientWidth = 0;  // from the latest size event
  std::int32_t clientHeight = 0;

  PlatformPresenter* presenter = nullptr;
  PlatformSurface* primary = nullptr;
  PlatformSurface* drawing = nullptr;    // back buffer (full-screen) or off-screen (windowed)
  PlatformSurface* offscreen = nullptr;  // windowed only
  PlatformClipper* clipper = nullptr;
  PixelConverter converter = nullptr;

  std::uint32_t lastFrameTime = 0;
  bool screenSaverOff = false;
  WindowIcon icon;  // pixels null: no icon of our own
  EventHooks hooks;  // the game's event hooks; null entries are not reported
};

extern DisplayState display_state;

// The frame period the pacing keeps: frames end at least this many milliseconds apart.
inline constexpr std::uint32_t kMinFrameMilliseconds = 13;

// Full-screen fitting: 4:3 sizes stay; others grow to the first standard mode that holds them
// (at least 640 x 480). Writes the fitted size; returns false when the result cannot be shown
// full-screen (too big, or not 4:3), so the open goes windowed.
bool fit_full_screen_size(std::int32_t* width, std::int32_t* height);

// The window procedure, registered with every window the display creates.
void display_window_procedure(const PlatformEvent& event);

// Calls the game's on_exit hook when one is registered.
void display_call_exit_hook();

// Releases every presentation object and the window, without exiting. Safe on a half-made display.
void display_release_all();

// For tests: puts the display back into its program-start state (closed, windowed, no hooks).
void display_reset_for_tests();
