// The SDL2 back-end's records and its one state record, shared by its files. Private to
// platform/sdl2. Main thread only.
//
// What the back-end implements: the window with its events (window.cpp, key map in keys.cpp),
// the presentation device as an SDL renderer with streaming textures (present.cpp), the
// looping wave device over SDL audio (wave_out.cpp), threads (thread.cpp), the clock and the
// system services (system.cpp).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <array>
#include <string>
#include <vector>

#include "platform/window.h"

// The few events the back-end makes itself between two polls (one SDL event gives at most two),
// in a fixed ring so that pumping never allocates. When full, the oldest is dropped.
class PendingEvents {
 public:
  bool empty() const { return count_ == 0; }
  void push_back(const PlatformEvent& event) {
    if (count_ == events_.size()) pop_front();
    events_[(first_ + count_) % events_.size()] = event;
    ++count_;
  }
  PlatformEvent pop_front() {
    const PlatformEvent event = events_[first_];
    first_ = (first_ + 1) % events_.size();
    --count_;
    return event;
  }

 private:
  std::array<PlatformEvent, 16> events_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

struct PlatformWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  WindowDesc desc;
  std::string title;
  std::int32_t clientWidth = -1;
  std::int32_t clientHeight = -1;
  // Full-screen: the picture's own size and where it sits, scaled to fit, inside the window.
  std::int32_t pictureWidth = 0;
  std::int32_t pictureHeight = 0;
  SDL_Rect picture{0, 0, 0, 0};
  std::vector<std::int32_t> menuCommands;
  bool acceptsDrops = false;
  // The window's contents may be gone or stale (just made, resized, uncovered): the next
  // picture is put on the screen even when it equals the last one.
  bool mustRepaint = true;
  bool dropTaken = false;  // the first file of the current drop has been passed on
  PendingEvents pending;
  std::string dropPath;
};

// The back-end's one state record.
struct Sdl2State {
  PlatformWindow* window = nullptr;  // the one open window
  bool videoReady = false;           // SDL's video and event subsystems are up
  bool audioReady = false;           // SDL's audio subsystem is up
};
extern Sdl2State sdl2_state;

// Initialises SDL's video (and event) subsystem once. false when there is no display.
bool sdl2_video_ready();

// Full-screen presentation: the picture of width x height is shown scaled to fit the window at
// its own aspect ratio. Re-derives the picture rectangle and sends the client size.
void sdl2_window_show_picture(PlatformWindow* window, std::int32_t width, std::int32_t height);

// The Windows virtual-key code of a key, or -1 for keys the game has no code for.
std::int32_t sdl2_virtual_key(SDL_Scancode scancode);
