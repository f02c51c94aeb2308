// The headless back-end's presentation device: surfaces in memory, a screen whose display
// modes, pixel format and refusals the test sets, and a record of every call and of the last
// frame shown. Main thread only.
#include <algorithm>
#include <cstdio>

#include "platform/headless/state.h"

// The presenter uses these two to size the screen owner's window to a new display mode and to
// bring it forward when it takes exclusive ownership.
void headless_window_cover_screen(PlatformWindow* window, std::int32_t width, std::int32_t height);
void headless_window_activate(PlatformWindow* window);

namespace {

// Entry points log before checking their refusal, so a refused call still shows in
// headless_presentation_calls.
void log_call(const std::string& text) { headless_state().calls.push_back(text); }

std::string size_text(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Returns the desktop format when its depth matches. Otherwise 16 bits gets the 5-6-5 masks and
// any other depth gets 8-8-8 masks at that depth: with a 32-bit desktop, a 24-bit mode gives {24,
// 0xFF0000, 0xFF00, 0xFF}.
PixelFormat format_for_bits(std::int32_t bits) {
  const PixelFormat& desktop = headless_state().desktopFormat;
  if (desktop.bits == static_cast<std::uint32_t>(bits)) return desktop;
  if (bits == 16) return {true, 16, 0xF800, 0x7E0, 0x1F};
  return {true, static_cast<std::uint32_t>(bits), 0xFF0000, 0xFF00, 0xFF};
}

// Pitch is width times bytes per pixel (bits rounded up to whole bytes) plus the test's row
// padding. For example, 256 wide at 16 bits with 4 bytes of padding gives 516. Pixels start
// zeroed, and a negative height gives no rows.
std::unique_ptr<PlatformSurface> make_surface(std::int32_t width, std::int32_t height, const PixelFormat& format) {
  auto surface = std::make_unique<PlatformSurface>();
  surface->width = width;
  surface->height = height;
  surface->format = format;
  surface->pitch = width * static_cast<std::int32_t>((format.bits + 7) / 8) + headless_state().rowPadding;
  surface->pixels.assign(std::size_t(surface->pitch) * std::size_t(std::max(height, 0)), 0);
  return surface;
}

// Copies the source's pixels, so drawing into the surface afterwards does not change the recorded
// frame.
void record_frame(const PlatformSurface& source, bool flipped) {
  HeadlessState& state = headless_state();
  state.lastFrame = {source.width, source.height, source.pitch, source.format, source.pixels, flipped};
  ++state.framesPresented;
}

}  // namespace

PlatformPresenter* presenter_create() {
  log_call("presenter");
  return headless_refused(HeadlessRefusal::presenter_create) ? nullptr : new PlatformPresenter;
}

// Null is ignored without logging. Releasing clears the screen owner, the window that display-mode
// changes resize.
void presenter_release(PlatformPresenter* presenter) {
  if (presenter == nullptr) return;
  log_call("release presenter");
  headless_state().screenOwner = nullptr;
  delete presenter;
}

// Each mode has its own refusal. Only exclusive ownership sets presenter->exclusive, which
// presenter_set_display_mode needs, and only exclusive ownership activates the window.
int presenter_set_ownership(PlatformPresenter* presenter, PlatformWindow* window, ScreenOwnership mode) {
  const bool exclusive = mode == ScreenOwnership::exclusive_full_screen;
  log_call(exclusive ? "ownership exclusive" : "ownership shared");
  if (headless_refused(exclusive ? HeadlessRefusal::exclusive_ownership : HeadlessRefusal::shared_ownership)) return 0;
  presenter->exclusive = exclusive;
  headless_state().screenOwner = window;
  if (exclusive) headless_window_activate(window);
  return 1;
}

// Succeeds only for an exact width, height and bits triple in the mode list, and only under
// exclusive ownership. With the reset defaults, 640x480x32 is accepted but 1024x768x32 is not. The
// call is logged either way.
int presenter_set_display_mode(PlatformPresenter* presenter, std::int32_t width, std::int32_t height, std::int32_t bits) {
  log_call("display_mode " + size_text(width, height) + "x" + std::to_string(bits));
  const auto& modes = headless_state().modes;
  const bool known = std::any_of(modes.begin(), modes.end(), [&](const HeadlessDisplayMode& m) {
    return m.width == width && m.height == height && m.bits == bits;
  });
  if (!known || !presenter->exclusive) return 0;
  presenter->modeWidth = width;
  presenter->modeHeight = height;
  presenter->modeBits = bits;
  headless_window_cover_screen(headless_state().screenOwner, width, height);
  return 1;
}

// A nonzero modeBits marks a full-screen mode, so restoring twice logs only once.
void presenter_restore_display_mode(PlatformPresenter* presenter) {
  if (presenter->modeBits != 0) log_call("restore_display_mode");
  presenter->modeBits = 0;
}

// Counts other than 1 or 2 fall under the primary_plain refusal. Back buffers are refused unless a
// display mode is set. A full-screen primary takes the mode's size and format; otherwise it takes
// the screen's size and the desktop format. A single back-buffer surface serves both 1 and 2.
PlatformSurface* presenter_create_primary(PlatformPresenter* presenter, int back_buffers) {
  log_call("primary " + std::to_string(back_buffers));
  const HeadlessRefusal refusal = back_buffers == 2   ? HeadlessRefusal::primary_with_2_back_buffers
                                  : back_buffers == 1 ? HeadlessRefusal::primary_with_1_back_buffer
                                                      : HeadlessRefusal::primary_plain;
  if (headless_refused(refusal) || (back_buffers > 0 && presenter->modeBits == 0)) return nullptr;
  const HeadlessState& state = headless_state();
  const bool full = presenter->modeBits != 0;
  const PixelFormat format = full ? format_for_bits(presenter->modeBits) : state.desktopFormat;
  auto primary = make_surface(full ? presenter->modeWidth : state.screenWidth,
                              full ? presenter->modeHeight : state.screenHeight, format);
  if (back_buffers > 0) primary->backBuffer = make_surface(primary->width, primary->height, format);
  return primary.release();
}

// Always in the desktop format, even while a display mode with another depth is set.
PlatformSurface* presenter_create_offscreen(PlatformPresenter*, std::int32_t width, std::int32_t height) {
  log_call("offscreen " + size_text(width, height));
  if (headless_refused(HeadlessRefusal::offscreen)) return nullptr;
  return make_surface(width, height, headless_state().desktopFormat).release();
}

PlatformClipper* presenter_create_clipper(PlatformPresenter*) {
  log_call("clipper");
  return headless_refused(HeadlessRefusal::clipper_create) ? nullptr : new PlatformClipper;
}

// Not logged; only the refusal can make it fail.
int clipper_set_window(PlatformClipper* clipper, PlatformWindow* window) {
  if (headless_refused(HeadlessRefusal::clipper_window)) return 0;
  clipper->window = window;
  return 1;
}

int surface_set_clipper(PlatformSurface* surface, PlatformClipper* clipper) {
  if (headless_refused(HeadlessRefusal::surface_clipper)) return 0;
  surface->clipper = clipper;
  return 1;
}

void clipper_release(PlatformClipper* clipper) { delete clipper; }

// Null for a primary created without back buffers.
PlatformSurface* surface_back_buffer(PlatformSurface* primary) { return primary->backBuffer.get(); }

int surface_pixel_format(PlatformSurface* surface, PixelFormat* format) {
  if (headless_refused(HeadlessRefusal::pixel_format)) return 0;
  *format = surface->format;
  return 1;
}

// Nothing to restore: surfaces are plain memory.
void surface_restore(PlatformSurface*) {}

// A surface already locked refuses a second lock until surface_unlock. The lock's pitch includes
// any row padding.
int surface_lock(PlatformSurface* surface, SurfaceLock* lock) {
  if (headless_refused(HeadlessRefusal::lock) || surface->locked) return 0;
  surface->locked = true;
  *lock = {surface->pixels.data(), surface->pitch, surface->width, surface->height};
  return 1;
}

void surface_unlock(PlatformSurface* surface) { surface->locked = false; }

// Records the back buffer, not the primary, as the frame. A primary without a back buffer returns
// 0 but is still logged.
int surface_flip(PlatformSurface* primary) {
  log_call("flip");
  if (primary->backBuffer == nullptr) return 0;
  record_frame(*primary->backBuffer, true);
  return 1;
}

// The log shows the window's client size, or 0x0 without a window. The frame comes from source,
// and a missing window does not stop it.
int surface_blit_to_window(PlatformSurface* primary, PlatformSurface* source, std::int32_t width,
                           std::int32_t height, PlatformWindow* window) {
  const std::int32_t client_width = window != nullptr ? window->clientWidth : 0;
  const std::int32_t client_height = window != nullptr ? window->clientHeight : 0;
  log_call("blit " + size_text(width, height) + " -> " + size_text(client_width, client_height));
  if (primary == nullptr || source == nullptr) return 0;
  record_frame(*source, false);
  return 1;
}

void surface_release(PlatformSurface* surface) { delete surface; }

// >>controls

const std::vector<std::string>& headless_presentation_calls() { return headless_state().calls; }
// Only the call log is cleared; the frame count and last frame stay.
void headless_clear_presentation_calls() { headless_state().calls.clear(); }
const HeadlessFrame& headless_last_frame() { return headless_state().lastFrame; }
int headless_frames_presented() { return headless_state().framesPresented; }

// Coordinates outside the last frame give 0.
std::uint32_t headless_frame_pixel(std::int32_t x, std::int32_t y) {
  const HeadlessFrame& frame = headless_state().lastFrame;
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return 0;
  const std::uint32_t bytes = (frame.format.bits + 7) / 8;
  const std::uint8_t* at = frame.bytes.data() + std::size_t(y) * std::size_t(frame.pitch) + std::size_t(x) * bytes;
  std::uint32_t value = 0;
  // Bytes are read least significant first; a 24-bit format reads three.
  for (std::uint32_t i = 0; i < bytes; ++i) value |= std::uint32_t{at[i]} << (8 * i);
  // Each channel's mask, widened back to 8 bits by its top bits.
  auto channel = [value](std::uint32_t mask) -> std::uint32_t {
    // A channel with no mask reads as 0.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    int width = 0;
    while (((mask >> (shift + width)) & 1) != 0) ++width;
    const std::uint32_t raw = (value & mask) >> shift;
    // Keeps the channel's top 8 bits, or shifts a narrower one up. For 5-6-5 red (mask 0xF800):
    // shift 11, width 5, so raw 0x1F becomes 0xF8.
    return width >= 8 ? raw >> (width - 8) : raw << (8 - width);
  };
  return channel(frame.format.redMask) << 16 | channel(frame.format.greenMask) << 8 | channel(frame.format.blueMask);
}

// Writes a P6 header with maximum value 255, then 3 bytes per pixel decoded through
// headless_frame_pixel. A frame with no pixels gives just the header. The result is 1 only when
// fclose succeeds.
int headless_write_frame_ppm(const char* path) {
  const HeadlessFrame& frame = headless_state().lastFrame;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 0;
  std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
  for (std::int32_t y = 0; y < frame.height; ++y) {
    for (std::int32_t x = 0; x < frame.width; ++x) {
      const std::uint32_t p = headless_frame_pixel(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  return std::fclose(file) == 0 ? 1 : 0;
}
