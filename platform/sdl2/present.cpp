// The SDL2 back-end's presentation device, shaped like the display expects: the window's own
// surface is the primary, SDL surfaces in memory are the off-screen surface and the back
// buffer, and a blit copies (scaled where the sizes differ) into the window's surface, which SDL
// then puts on the screen. No GPU and no GL context are involved, so a frame costs two plain
// copies at the picture's size. Full-screen is desktop full-screen with the picture scaled to
// fit at its own aspect ratio (no real mode switch); the "display mode" is the picture size.
// Surfaces are always 32-bit 0x00RRGGBB, so the display copies rows unchanged. Main thread only.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/present.h"
#include "platform/sdl2/sdl2_state.h"

struct PlatformPresenter {
  PlatformWindow* window = nullptr;
  bool exclusive = false;
  std::int32_t modeWidth = 0;
  std::int32_t modeHeight = 0;
  // The picture last put on the screen: an unchanged frame (most frames while the pointer
  // rests and no new block of music has come) is not sent to the window system again.
  std::vector<std::uint32_t> shown;
  std::int32_t shownWidth = 0;
};

struct PlatformSurface {
  PlatformPresenter* presenter = nullptr;
  SDL_Surface* pixels = nullptr;  // null for a primary surface: that is the window's own
  PlatformSurface* backBuffer = nullptr;
};

struct PlatformClipper {
  PlatformWindow* window = nullptr;
};

namespace {

PlatformSurface* make_surface(PlatformPresenter* presenter, std::int32_t width, std::int32_t height) {
  SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (pixels == nullptr) return nullptr;
  return new PlatformSurface{presenter, pixels, nullptr};
}

// Whether source's (0, 0, width, height) is what was shown last; remembers it when not.
bool same_as_shown(PlatformPresenter* presenter, const SDL_Surface* source, std::int32_t width,
                   std::int32_t height) {
  const auto row_words = static_cast<std::size_t>(width);
  const std::size_t words = row_words * static_cast<std::size_t>(height);
  bool same = presenter->shownWidth == width && presenter->shown.size() == words;
  if (!same) {
    presenter->shown.assign(words, 0);  // only when the picture's size changes
    presenter->shownWidth = width;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(source->pixels) +
                                                             std::ptrdiff_t{y} * source->pitch);
    std::uint32_t* kept = presenter->shown.data() + static_cast<std::size_t>(y) * row_words;
    if (same && std::memcmp(kept, row, row_words * sizeof(std::uint32_t)) == 0) continue;
    same = false;
    std::memcpy(kept, row, row_words * sizeof(std::uint32_t));
  }
  return same;
}

// Copies source's (0, 0, width, height) into the window's surface at target (the whole surface
// for null), scaling when the sizes differ, and shows it; a picture already on the screen is
// left as it is.
int show(PlatformPresenter* presenter, SDL_Surface* source, std::int32_t width, std::int32_t height,
         const SDL_Rect* target, bool clear) {
  SDL_Window* window = presenter->window != nullptr ? presenter->window->window : nullptr;
  SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (screen == nullptr || source == nullptr) return 0;
  const bool unchanged = same_as_shown(presenter, source, std::min(width, source->w), std::min(height, source->h));
  if (unchanged && !presenter->window->mustRepaint) return 1;
  presenter->window->mustRepaint = false;
  if (clear) SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
  SDL_Rect from{0, 0, width, height};
  SDL_Rect to = target != nullptr ? *target : SDL_Rect{0, 0, screen->w, screen->h};
  const bool same_size = to.w == width && to.h == height;
  const int blitted = same_size ? SDL_BlitSurface(source, &from, screen, &to) : SDL_BlitScaled(source, &from, screen, &to);
  return blitted == 0 && SDL_UpdateWindowSurface(window) == 0 ? 1 : 0;
}

}  // namespace

PlatformPresenter* presenter_create() { return sdl2_video_ready() ? new PlatformPresenter : nullptr; }

void presenter_release(PlatformPresenter* presenter) { delete presenter; }

int presenter_set_ownership(PlatformPresenter* presenter, PlatformWindow* window, ScreenOwnership mode) {
  if (window == nullptr) return 0;
  presenter->exclusive = mode == ScreenOwnership::exclusive_full_screen;
  presenter->window = window;
  // The program that just took the whole screen is the active one, window manager or not.
  if (presenter->exclusive) window->pending.push_back({EventKind::activate_app, 1});
  return 1;
}

int presenter_set_display_mode(PlatformPresenter* presenter, std::int32_t width, std::int32_t height,
                               std::int32_t bits) {
  if (!presenter->exclusive || bits != 32 || width <= 0 || height <= 0) return 0;
  SDL_Window* window = presenter->window->window;
  // Cover the screen by hand as well: without a window manager the full-screen request alone
  // leaves the window as it was.
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  platform_screen_size(&screen_width, &screen_height);
  SDL_SetWindowPosition(window, 0, 0);
  SDL_SetWindowSize(window, screen_width, screen_height);
  SDL_ShowWindow(window);
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return 0;
  presenter->modeWidth = width;
  presenter->modeHeight = height;
  sdl2_window_show_picture(presenter->window, width, height);
  return 1;
}

void presenter_restore_display_mode(PlatformPresenter* presenter) {
  if (presenter->modeWidth == 0 || presenter->window == nullptr) return;
  SDL_SetWindowFullscreen(presenter->window->window, 0);
  presenter->modeWidth = 0;
  presenter->modeHeight = 0;
}

PlatformSurface* presenter_create_primary(PlatformPresenter* presenter, int back_buffers) {
  if (presenter->window == nullptr) return nullptr;
  auto* primary = new PlatformSurface{presenter, nullptr, nullptr};
  if (back_buffers > 0) {
    if (presenter->modeWidth == 0) {
      delete primary;
      return nullptr;
    }
    // One surface in memory stands for the whole chain: a flip copies it to the window.
    primary->backBuffer = make_surface(presenter, presenter->modeWidth, presenter->modeHeight);
    if (primary->backBuffer == nullptr) {
      delete primary;
      return nullptr;
    }
  }
  return primary;
}

PlatformSurface* presenter_create_offscreen(PlatformPresenter* presenter, std::int32_t width, std::int32_t height) {
  return presenter->window != nullptr ? make_surface(presenter, width, height) : nullptr;
}

PlatformClipper* presenter_create_clipper(PlatformPresenter*) { return new PlatformClipper; }

int clipper_set_window(PlatformClipper* clipper, PlatformWindow* window) {
  clipper->window = window;
  return window != nullptr ? 1 : 0;
}

int surface_set_clipper(PlatformSurface*, PlatformClipper* clipper) { return clipper != nullptr ? 1 : 0; }

void clipper_release(PlatformClipper* clipper) { delete clipper; }

PlatformSurface* surface_back_buffer(PlatformSurface* primary) { return primary->backBuffer; }

int surface_pixel_format(PlatformSurface*, PixelFormat* format) {
  *format = {true, 32, 0xFF0000, 0xFF00, 0xFF};
  return 1;
}

void surface_restore(PlatformSurface*) {}

int surface_lock(PlatformSurface* surface, SurfaceLock* lock) {
  SDL_Surface* pixels = surface->pixels;
  if (pixels == nullptr || SDL_LockSurface(pixels) != 0) return 0;
  *lock = {static_cast<std::uint8_t*>(pixels->pixels), pixels->pitch, pixels->w, pixels->h};
  return 1;
}

void surface_unlock(PlatformSurface* surface) {
  if (surface->pixels != nullptr) SDL_UnlockSurface(surface->pixels);
}

int surface_flip(PlatformSurface* primary) {
  PlatformSurface* back = primary->backBuffer;
  if (back == nullptr) return 0;
  return show(primary->presenter, back->pixels, back->pixels->w, back->pixels->h, &primary->presenter->window->picture,
              true);
}

int surface_blit_to_window(PlatformSurface* primary, PlatformSurface* source, std::int32_t width,
                           std::int32_t height, PlatformWindow*) {
  if (source == nullptr) return 0;
  return show(primary->presenter, source->pixels, width, height, nullptr, false);
}

void surface_release(PlatformSurface* surface) {
  if (surface == nullptr) return;
  surface_release(surface->backBuffer);
  if (surface->pixels != nullptr) SDL_FreeSurface(surface->pixels);
  delete surface;
}
