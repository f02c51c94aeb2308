// The SDL2 back-end's clock and system services: the system's millisecond count, SDL's delay,
// its message box, screen-saver switch and URL opener, and the process exit. Main thread,
// except the clock.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/sdl2/sdl2_state.h"
#include "platform/system.h"

namespace {

constexpr int kDisplayAttempts = 5;
constexpr Uint32 kDisplayRetryMs = 100;

// SDL's video and event subsystems on a display a person can see. SDL falls back to its
// invisible "offscreen" driver when no display server answers; a game nobody can see is no
// display, so that driver counts only when it was asked for by name.
bool start_visible_video() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && (requested == nullptr || SDL_strcasecmp(requested, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  return true;
}

}  // namespace

// A display server that is there but busy (another client connecting at the same moment) can
// refuse a connection now and then, so a failed start is tried again a few times before the
// display counts as missing.
bool sdl2_video_ready() {
  if (sdl2_state.videoReady) return true;
  // Window surfaces go straight to the window system (shared-memory images on X11): a GL
  // renderer behind them would cost more than the copies they save, and without a GPU (a
  // virtual X server) it is rendered in software on threads of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  for (int attempt = 0; attempt < kDisplayAttempts && !sdl2_state.videoReady; ++attempt) {
    if (attempt > 0) SDL_Delay(kDisplayRetryMs);
    sdl2_state.videoReady = start_visible_video();
  }
  return sdl2_state.videoReady;
}

// Milliseconds of the system's monotonic clock, which counts from boot, not from SDL's start:
// the game seeds its random generator from two readings, so a count that starts near 0 at every
// launch would give every launch the same first puzzle.
std::uint32_t platform_tick_count() {
  static const Uint64 counts_per_ms = SDL_max(SDL_GetPerformanceFrequency() / 1000, Uint64{1});
  return static_cast<std::uint32_t>(SDL_GetPerformanceCounter() / counts_per_ms);
}

void platform_sleep(std::uint32_t ms) { SDL_Delay(ms); }

int platform_message_box(PlatformWindow* owner, const char* text, const char* caption) {
  SDL_Window* parent = owner != nullptr ? owner->window : nullptr;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, parent) == 0 ? 1 : 0;
}

void platform_screen_saver_enable(bool enable) {
  if (enable) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

int platform_open_for_viewing(const char* path) { return path != nullptr && SDL_OpenURL(path) == 0 ? 1 : 0; }

bool platform_stream_is_terminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) == 1; }

void platform_exit_process(int code) {
  SDL_Quit();
  std::fflush(nullptr);
  std::_Exit(code);
}
