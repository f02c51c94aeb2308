// The SDL2 back-end's presentation device: an SDL renderer on the window, and streaming
// textures as the surfaces we draw in. Full-screen is desktop full-screen with the picture
// scaled to fit at its own aspect ratio (no real mode switch); the "display mode" is the
// picture size. Surfaces are always 32-bit 0x00RRGGBB, so the display copies rows unchanged.
// Main thread only.
#include "platform/present.h"
#include "platform/sdl2/sdl2_state.h"

struct PlatformPresenter {
  PlatformWindow* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool exclusive = false;
  std::int32_t modeWidth = 0;
  std::int32_t modeHeight = 0;
};

struct PlatformSurface {
  PlatformPresenter* presenter = nullptr;
  SDL_Texture* texture = nullptr;  // null for a primary surface without a flipping chain
  std::int32_t width = 0;
  std::int32_t height = 0;
  PlatformSurface* backBuffer = nullptr;
};

struct PlatformClipper {
  PlatformWindow* window = nullptr;
};

namespace {

PlatformSurface* make_surface(PlatformPresenter* presenter, std::int32_t width, std::int32_t height) {
  SDL_Texture* texture =
      SDL_CreateTexture(presenter->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) return nullptr;
  return new PlatformSurface{presenter, texture, width, height, nullptr};
}

SDL_Renderer* make_renderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

PlatformPresenter* presenter_create() { return sdl2_video_ready() ? new PlatformPresenter : nullptr; }

void presenter_release(PlatformPresenter* presenter) {
  if (presenter == nullptr) return;
  if (presenter->renderer != nullptr) SDL_DestroyRenderer(presenter->renderer);
  delete presenter;
}

int presenter_set_ownership(PlatformPresenter* presenter, PlatformWindow* window, ScreenOwnership mode) {
  if (window == nullptr) return 0;
  presenter->exclusive = mode == ScreenOwnership::exclusive_full_screen;
  if (presenter->renderer == nullptr) {
    presenter->window = window;
    presenter->renderer = make_renderer(window->window);
    if (presenter->renderer == nullptr) return 0;
  }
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
  if (presenter->renderer == nullptr) return nullptr;
  auto* primary = new PlatformSurface{presenter, nullptr, 0, 0, nullptr};
  if (back_buffers > 0) {
    if (presenter->modeWidth == 0) {
      delete primary;
      return nullptr;
    }
    // One streaming texture stands for the whole chain: SDL presents it double-buffered.
    primary->backBuffer = make_surface(presenter, presenter->modeWidth, presenter->modeHeight);
    if (primary->backBuffer == nullptr) {
      delete primary;
      return nullptr;
    }
  }
  return primary;
}

PlatformSurface* presenter_create_offscreen(PlatformPresenter* presenter, std::int32_t width, std::int32_t height) {
  return presenter->renderer != nullptr ? make_surface(presenter, width, height) : nullptr;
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
  void* pixels = nullptr;
  int pitch = 0;
  if (surface->texture == nullptr || SDL_LockTexture(surface->texture, nullptr, &pixels, &pitch) != 0) return 0;
  *lock = {static_cast<std::uint8_t*>(pixels), pitch, surface->width, surface->height};
  return 1;
}

void surface_unlock(PlatformSurface* surface) {
  if (surface->texture != nullptr) SDL_UnlockTexture(surface->texture);
}

int surface_flip(PlatformSurface* primary) {
  PlatformSurface* back = primary->backBuffer;
  if (back == nullptr) return 0;
  SDL_Renderer* renderer = primary->presenter->renderer;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, back->texture, nullptr, &primary->presenter->window->picture);
  SDL_RenderPresent(renderer);
  return 1;
}

int surface_blit_to_window(PlatformSurface* primary, PlatformSurface* source, std::int32_t width,
                           std::int32_t height, PlatformWindow*) {
  if (source == nullptr || source->texture == nullptr) return 0;
  SDL_Renderer* renderer = primary->presenter->renderer;
  const SDL_Rect from{0, 0, width, height};
  SDL_RenderCopy(renderer, source->texture, &from, nullptr);
  SDL_RenderPresent(renderer);
  return 1;
}

void surface_release(PlatformSurface* surface) {
  if (surface == nullptr) return;
  surface_release(surface->backBuffer);
  if (surface->texture != nullptr) SDL_DestroyTexture(surface->texture);
  delete surface;
}
