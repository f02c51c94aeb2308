// The presentation device: putting pixels on the screen.
//
// Shaped after what the display needs of a DirectDraw-like device: a device object that owns
// the screen (exclusively for full-screen, shared for a window), a display mode, a primary
// surface with or without a flipping chain of back buffers, an off-screen surface in the
// screen's format, a clipper that keeps blits inside the window, locking a surface for a pointer
// and a pitch, the screen's pixel format, flip and a scaled blit to the window.
//
// One back-end implements it. The display (display/) is the only caller, on the main thread:
// it creates everything in display_open, locks, converts and shows in display_update, and
// releases everything in display_close. Results: 1 or a pointer for success, 0 or null for
// failure. Release functions ignore null.
#pragma once

#include <cstdint>

#include "platform/window.h"

struct PlatformPresenter;  // the device object
struct PlatformSurface;    // a primary, back-buffer or off-screen surface
struct PlatformClipper;

// The screen's pixel layout: rgb is false for palette modes.
struct PixelFormat {
  bool rgb = false;
  std::uint32_t bits = 0;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
};

// A locked surface: rows of `pitch` bytes from `pixels`, in the screen's pixel format.
struct SurfaceLock {
  std::uint8_t* pixels = nullptr;
  std::int32_t pitch = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

enum class ScreenOwnership : std::uint8_t { shared_window, exclusive_full_screen };

// display_open, first of all: the device object. Null when there is no display to present on.
PlatformPresenter* presenter_create();
// display_close, after the surfaces and the clipper.
void presenter_release(PlatformPresenter* presenter);

// display_open, right after the window exists; display_close hands the screen back (shared).
// Who owns the screen: the window alone, full-screen, or everyone (windowed).
int presenter_set_ownership(PlatformPresenter* presenter, PlatformWindow* window, ScreenOwnership mode);

// display_open, full-screen, trying 32, 24 and 16 bits: switch the screen to width x height.
int presenter_set_display_mode(PlatformPresenter* presenter, std::int32_t width, std::int32_t height,
                               std::int32_t bits);
// display_close: the desktop's own mode again (harmless when none was set).
void presenter_restore_display_mode(PlatformPresenter* presenter);

// display_open. The screen's own surface. back_buffers 1 or 2 asks for a flipping chain (full-screen only);
// 0 asks for a plain primary surface without one.
PlatformSurface* presenter_create_primary(PlatformPresenter* presenter, int back_buffers);

// display_open, windowed: a surface in the screen's format that lives off the screen, the one
// the display draws in.
PlatformSurface* presenter_create_offscreen(PlatformPresenter* presenter, std::int32_t width, std::int32_t height);

// display_open, windowed: a clipper tied to the window, set on the primary surface.
PlatformClipper* presenter_create_clipper(PlatformPresenter* presenter);
int clipper_set_window(PlatformClipper* clipper, PlatformWindow* window);
int surface_set_clipper(PlatformSurface* surface, PlatformClipper* clipper);
void clipper_release(PlatformClipper* clipper);

// display_open, full-screen: the first back buffer of a primary surface's flipping chain; null when it has none. It is
// owned by the primary surface and released with it.
PlatformSurface* surface_back_buffer(PlatformSurface* primary);

// display_open: the format the converter is chosen for.
int surface_pixel_format(PlatformSurface* surface, PixelFormat* format);

// display_update, before every lock. Re-creates the surface's memory if the system took it away; harmless otherwise.
void surface_restore(PlatformSurface* surface);

// display_update. Locks the whole surface, waiting while it is busy. Every successful lock is followed by one unlock.
int surface_lock(PlatformSurface* surface, SurfaceLock* lock);
void surface_unlock(PlatformSurface* surface);

// display_update, full-screen: shows the back buffer, waiting until the flip is accepted.
int surface_flip(PlatformSurface* primary);

// display_update and the repaint, windowed: copies the rectangle (0, 0, width, height) of source onto the window's whole
// client area through the primary surface, scaled, clipped by the primary's clipper.
int surface_blit_to_window(PlatformSurface* primary, PlatformSurface* source, std::int32_t width,
                           std::int32_t height, PlatformWindow* window);

// display_close (and a failed open): frees a surface made by presenter_create_*.
void surface_release(PlatformSurface* surface);
