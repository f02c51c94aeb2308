// The Windows back-end's presentation device: DirectDraw, loaded at run time from "ddraw.dll"
// through "DirectDrawCreate", with its first interfaces (IDirectDraw, IDirectDrawSurface,
// IDirectDrawClipper) and their 108-byte surface and 32-byte pixel-format descriptions.
// Owns the library, the DirectDraw object, the surfaces and the clipper, each released by
// its record. Main thread only.
#include "platform/win32/internal.h"

#include <ddraw.h>

#include <memory>

#include "platform/present.h"

struct PlatformPresenter {
  LoadedLibrary library{"ddraw.dll"};  // declared first, so freed after the objects it made
  ComRef<IDirectDraw> directDraw;
  PlatformWindow* window = nullptr;
  bool modeSet = false;
};

struct PlatformSurface {
  ComRef<IDirectDrawSurface> surface;
  std::unique_ptr<PlatformSurface> backBuffer;  // released before the chain it belongs to
};

struct PlatformClipper {
  ComRef<IDirectDrawClipper> clipper;
};

namespace {

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);

DirectDrawCreateFunction direct_draw_create(HMODULE library) {
  const FARPROC entry = library != nullptr ? GetProcAddress(library, "DirectDrawCreate") : nullptr;
  // Through the one function type that converts to any other without a warning.
  return reinterpret_cast<DirectDrawCreateFunction>(reinterpret_cast<void (*)()>(entry));
}

DDSURFACEDESC surface_description(DWORD flags, DWORD caps) {
  DDSURFACEDESC description{};
  description.dwSize = sizeof(description);
  description.dwFlags = flags;
  description.ddsCaps.dwCaps = caps;
  return description;
}

// A surface asked for in video memory is asked for again without that wish when the device
// has none to give (a DirectDraw without 3D hardware keeps every surface in system memory).
PlatformSurface* make_surface(PlatformPresenter* presenter, DDSURFACEDESC& description) {
  IDirectDrawSurface* surface = nullptr;
  HRESULT result = presenter->directDraw->CreateSurface(&description, &surface, nullptr);
  if (FAILED(result) && (description.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0) {
    description.ddsCaps.dwCaps &= ~DWORD{DDSCAPS_VIDEOMEMORY};
    result = presenter->directDraw->CreateSurface(&description, &surface, nullptr);
  }
  if (FAILED(result) || surface == nullptr) return nullptr;
  auto* made = new PlatformSurface;
  made->surface.reset(surface);
  return made;
}

}  // namespace

static_assert(sizeof(DDSURFACEDESC) == 108 && sizeof(DDPIXELFORMAT) == 32, "the first DirectDraw descriptions");

PlatformPresenter* presenter_create() {
  auto presenter = std::make_unique<PlatformPresenter>();
  const DirectDrawCreateFunction create = direct_draw_create(presenter->library.get());
  if (create == nullptr) return nullptr;
  IDirectDraw* direct_draw = nullptr;
  if (FAILED(create(nullptr, &direct_draw, nullptr)) || direct_draw == nullptr) return nullptr;
  presenter->directDraw.reset(direct_draw);
  return presenter.release();
}

void presenter_release(PlatformPresenter* presenter) { delete presenter; }

int presenter_set_ownership(PlatformPresenter* presenter, PlatformWindow* window, ScreenOwnership mode) {
  if (presenter == nullptr || window == nullptr) return 0;
  const bool exclusive = mode == ScreenOwnership::exclusive_full_screen;
  const DWORD level = exclusive ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL;
  if (FAILED(presenter->directDraw->SetCooperativeLevel(window->hwnd, level))) return 0;
  presenter->window = window;
  // The program that just took the whole screen is the active one, whatever activation
  // messages the system sends or leaves out while its windows change.
  if (exclusive) win32_window_queue(window, {EventKind::activate_app, 1});
  return 1;
}

int presenter_set_display_mode(PlatformPresenter* presenter, std::int32_t width, std::int32_t height,
                               std::int32_t bits) {
  if (width <= 0 || height <= 0 || bits <= 0) return 0;
  if (FAILED(presenter->directDraw->SetDisplayMode(DWORD(width), DWORD(height), DWORD(bits)))) return 0;
  presenter->modeSet = true;
  // The full-screen window covers the new mode and comes to the front.
  if (presenter->window != nullptr) {
    const HWND hwnd = presenter->window->hwnd;
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
  }
  return 1;
}

void presenter_restore_display_mode(PlatformPresenter* presenter) {
  if (presenter == nullptr || !presenter->modeSet) return;
  presenter->directDraw->RestoreDisplayMode();
  presenter->modeSet = false;
}

PlatformSurface* presenter_create_primary(PlatformPresenter* presenter, int back_buffers) {
  DDSURFACEDESC description = surface_description(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY);
  if (back_buffers > 0) {
    description.dwFlags |= DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = DWORD(back_buffers);
    description.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  }
  PlatformSurface* primary = make_surface(presenter, description);
  if (primary == nullptr || back_buffers <= 0) return primary;
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* back = nullptr;
  if (SUCCEEDED(primary->surface->GetAttachedSurface(&caps, &back)) && back != nullptr) {
    primary->backBuffer = std::make_unique<PlatformSurface>();
    primary->backBuffer->surface.reset(back);
  }
  return primary;
}

PlatformSurface* presenter_create_offscreen(PlatformPresenter* presenter, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  DDSURFACEDESC description = surface_description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN);
  description.dwWidth = DWORD(width);
  description.dwHeight = DWORD(height);
  return make_surface(presenter, description);
}

PlatformClipper* presenter_create_clipper(PlatformPresenter* presenter) {
  IDirectDrawClipper* clipper = nullptr;
  if (FAILED(presenter->directDraw->CreateClipper(0, &clipper, nullptr)) || clipper == nullptr) return nullptr;
  auto* made = new PlatformClipper;
  made->clipper.reset(clipper);
  return made;
}

int clipper_set_window(PlatformClipper* clipper, PlatformWindow* window) {
  if (clipper == nullptr || window == nullptr) return 0;
  return SUCCEEDED(clipper->clipper->SetHWnd(0, window->hwnd)) ? 1 : 0;
}

int surface_set_clipper(PlatformSurface* surface, PlatformClipper* clipper) {
  if (surface == nullptr || clipper == nullptr) return 0;
  return SUCCEEDED(surface->surface->SetClipper(clipper->clipper.get())) ? 1 : 0;
}

void clipper_release(PlatformClipper* clipper) { delete clipper; }

PlatformSurface* surface_back_buffer(PlatformSurface* primary) {
  return primary != nullptr ? primary->backBuffer.get() : nullptr;
}

int surface_pixel_format(PlatformSurface* surface, PixelFormat* format) {
  DDPIXELFORMAT pixel_format{};
  pixel_format.dwSize = sizeof(pixel_format);
  if (FAILED(surface->surface->GetPixelFormat(&pixel_format))) return 0;
  format->rgb = (pixel_format.dwFlags & DDPF_RGB) != 0;
  format->bits = pixel_format.dwRGBBitCount;
  format->redMask = pixel_format.dwRBitMask;
  format->greenMask = pixel_format.dwGBitMask;
  format->blueMask = pixel_format.dwBBitMask;
  return 1;
}

void surface_restore(PlatformSurface* surface) {
  if (surface != nullptr) surface->surface->Restore();
}

int surface_lock(PlatformSurface* surface, SurfaceLock* lock) {
  DDSURFACEDESC description{};
  description.dwSize = sizeof(description);
  if (FAILED(surface->surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr)) ||
      description.lpSurface == nullptr) {
    return 0;
  }
  *lock = {static_cast<std::uint8_t*>(description.lpSurface), std::int32_t(description.lPitch),
           std::int32_t(description.dwWidth), std::int32_t(description.dwHeight)};
  return 1;
}

void surface_unlock(PlatformSurface* surface) { surface->surface->Unlock(nullptr); }

int surface_flip(PlatformSurface* primary) {
  return SUCCEEDED(primary->surface->Flip(nullptr, DDFLIP_WAIT)) ? 1 : 0;
}

// The destination is the client area in screen coordinates; the blit scales to it.
int surface_blit_to_window(PlatformSurface* primary, PlatformSurface* source, std::int32_t width,
                           std::int32_t height, PlatformWindow* window) {
  if (primary == nullptr || source == nullptr || window == nullptr) return 0;
  RECT destination{};
  POINT origin{0, 0};
  if (!GetClientRect(window->hwnd, &destination) || !ClientToScreen(window->hwnd, &origin)) return 0;
  if (destination.right <= 0 || destination.bottom <= 0) return 0;  // minimised
  OffsetRect(&destination, origin.x, origin.y);
  RECT from{0, 0, width, height};
  return SUCCEEDED(primary->surface->Blt(&destination, source->surface.get(), &from, DDBLT_WAIT, nullptr)) ? 1 : 0;
}

void surface_release(PlatformSurface* surface) { delete surface; }
