// The SDL2 back-end's window and its events: one SDL window, SDL's event queue translated
// into PlatformEvent records. Main thread only.
//
// Under SDL the window manager draws the frame, so the outer rectangle is the client area.
// There is no system menu: the n-th menu command is bound to Ctrl+n. In full-screen the
// picture is scaled to fit at its own aspect ratio; the client area is that picture (the bars
// beside it are not), so the display's pointer scaling stays exact.
#include <algorithm>

#include "platform/sdl2/sdl2_state.h"

// The back-end's shared state. Its window field allows one window at a time:
// platform_window_create returns null while it is set, and platform_window_destroy clears it.
Sdl2State sdl2_state;

namespace {

// Calls the handler synchronously, on the caller's stack; with no handler the event is simply
// lost.
void send(PlatformWindow* window, const PlatformEvent& event) {
  if (window->desc.handler != nullptr) window->desc.handler(event);
}

// Reports only a change of size. With now set the handler hears it at once; otherwise it joins the
// pending queue behind earlier events, so platform_window_next_event hands it out in order.
void report_client_size(PlatformWindow* window, std::int32_t width, std::int32_t height, bool now) {
  if (width == window->clientWidth && height == window->clientHeight) return;
  window->clientWidth = width;
  window->clientHeight = height;
  const PlatformEvent event{EventKind::size, width, height};
  if (now) {
    send(window, event);
  } else {
    window->pending.push_back(event);
  }
}

// The client area: the whole window, or in full-screen the picture scaled to fit inside it.
void refresh_client_area(PlatformWindow* window, bool now) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->window, &width, &height);
  // With no picture size set (zero or negative), the whole window is the client area.
  if (window->pictureWidth <= 0 || window->pictureHeight <= 0) {
    window->picture = {0, 0, width, height};
  } else {
    // The smaller ratio makes the picture fit both ways. Example: a 1920x1080 window and a 640x480
    // picture give scale min(3, 2.25) = 2.25, so it is shown at 1440x1080, centred at x 240, y 0.
    const double scale = std::min(double(width) / window->pictureWidth, double(height) / window->pictureHeight);
    const int shown_width = int(window->pictureWidth * scale);
    const int shown_height = int(window->pictureHeight * scale);
    window->picture = {(width - shown_width) / 2, (height - shown_height) / 2, shown_width, shown_height};
  }
  report_client_size(window, window->picture.w, window->picture.h, now);
}

void set_icon(SDL_Window* sdl_window, const WindowIcon& icon) {
  static Uint32 argb[kWindowIconSize * kWindowIconSize];
  for (int i = 0; i < kWindowIconSize * kWindowIconSize; ++i) {
    // Only the low 24 bits count. A pixel equal to the transparent key becomes fully transparent
    // (0); every other pixel becomes opaque.
    const std::uint32_t p = icon.pixels[i] & 0xFFFFFF;
    argb[i] = p == (icon.transparentKey & 0xFFFFFF) ? 0 : (0xFF000000u | p);
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(argb, kWindowIconSize, kWindowIconSize, 32,
                                                            kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(sdl_window, surface);
  SDL_FreeSurface(surface);
}

// Ctrl+1 .. Ctrl+9 choose the menu commands; true when the key was one of them.
bool queue_menu_shortcut(PlatformWindow* window, const SDL_KeyboardEvent& key) {
  if ((key.keysym.mod & KMOD_CTRL) == 0) return false;
  // Relies on SDL's scancodes for 1 to 9 being consecutive. Example: Ctrl+3 gives n = 2, which is
  // the third command added by platform_window_add_menu_command.
  const int n = key.keysym.scancode - SDL_SCANCODE_1;
  if (n < 0 || n >= int(window->menuCommands.size())) return false;
  window->pending.push_back({EventKind::system_command, window->menuCommands[std::size_t(n)]});
  return true;
}

void translate_key(PlatformWindow* window, const SDL_KeyboardEvent& key) {
  // Only a key press can choose a command; the release still goes on as an ordinary key_up.
  if (key.type == SDL_KEYDOWN && queue_menu_shortcut(window, key)) return;
  const std::int32_t code = sdl2_virtual_key(key.keysym.scancode);
  // A negative code means the scancode has no mapping, so the key is ignored.
  if (code < 0) return;
  window->pending.push_back({key.type == SDL_KEYDOWN ? EventKind::key_down : EventKind::key_up, code});
}

void translate_pointer(PlatformWindow* window, std::int32_t x, std::int32_t y) {
  const SDL_Rect& picture = window->picture;
  // Motion over the bars beside a full-screen picture is dropped. Otherwise the position becomes
  // relative to the picture. Example: with the picture at x 240, pointer x 250 becomes 10.
  if (x < picture.x || y < picture.y || x >= picture.x + picture.w || y >= picture.y + picture.h) return;
  window->pending.push_back({EventKind::set_cursor});
  window->pending.push_back({EventKind::pointer_move, x - picture.x, y - picture.y});
}

void translate_button(PlatformWindow* window, const SDL_MouseButtonEvent& button) {
  std::int32_t which = 0;
  switch (button.button) {
    case SDL_BUTTON_LEFT: which = kButtonLeft; break;
    case SDL_BUTTON_MIDDLE: which = kButtonMiddle; break;
    case SDL_BUTTON_RIGHT: which = kButtonRight; break;
    default: return;
  }
  window->pending.push_back({button.type == SDL_MOUSEBUTTONDOWN ? EventKind::button_down : EventKind::button_up, which});
}

void translate_wheel(PlatformWindow* window, const SDL_MouseWheelEvent& wheel) {
  // Flipped devices report reversed signs, so the sign is restored. Each notch counts 120.
  // Example: y = -2 queues a wheel event of -240.
  const std::int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (notches != 0) window->pending.push_back({EventKind::wheel, notches * 120});
}

void translate_window_event(PlatformWindow* window, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      window->mustRepaint = true;
      window->pending.push_back({EventKind::paint});
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window->mustRepaint = true;
      // This runs while polling, so the size event is queued rather than sent at once.
      refresh_client_area(window, false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      window->pending.push_back({EventKind::activate_app, 1});
      window->pending.push_back({EventKind::set_focus});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      window->pending.push_back({EventKind::activate_app, 0});
      window->pending.push_back({EventKind::kill_focus});
      break;
    case SDL_WINDOWEVENT_CLOSE: window->pending.push_back({EventKind::close}); break;
    default: break;
  }
}

// Only the first file of a drop counts; SDL reports each file of it as an event of its own.
void translate_drop(PlatformWindow* window, const SDL_DropEvent& drop) {
  // Both the start and the end of a drop clear dropTaken. As a result, only the first file of each
  // drop becomes a drop event.
  if (drop.type == SDL_DROPBEGIN || drop.type == SDL_DROPCOMPLETE) {
    window->dropTaken = false;
    return;
  }
  if (drop.type != SDL_DROPFILE || drop.file == nullptr) return;
  if (window->acceptsDrops && !window->dropTaken) {
    window->dropTaken = true;
    window->dropPath = drop.file;
    window->pending.push_back({EventKind::drop});
  }
  // The string is freed whether or not it was taken; dropPath keeps its own copy.
  SDL_free(drop.file);
}

// Events of windows already destroyed (before the End key's re-open) are dropped.
bool belongs_elsewhere(PlatformWindow* window, Uint32 window_id) { return window_id != 0 && window_id != window->id; }

void translate(PlatformWindow* window, const SDL_Event& event) {
  switch (event.type) {
    // Quit and drop events carry no window check and always reach this window.
    case SDL_QUIT: window->pending.push_back({EventKind::close}); break;
    case SDL_WINDOWEVENT:
      if (!belongs_elsewhere(window, event.window.windowID)) translate_window_event(window, event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!belongs_elsewhere(window, event.key.windowID)) translate_key(window, event.key);
      break;
    case SDL_MOUSEMOTION:
      if (!belongs_elsewhere(window, event.motion.windowID)) translate_pointer(window, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!belongs_elsewhere(window, event.button.windowID)) translate_button(window, event.button);
      break;
    case SDL_MOUSEWHEEL:
      if (!belongs_elsewhere(window, event.wheel.windowID)) translate_wheel(window, event.wheel);
      break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE: translate_drop(window, event.drop); break;
    default: break;
  }
}

}  // namespace

PlatformWindow* platform_window_create(const WindowDesc& desc) {
  if (!sdl2_video_ready() || sdl2_state.window != nullptr) return nullptr;
  const bool popup = desc.style == WindowStyle::popup;
  const Uint32 flags = (popup ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE) |
                       (desc.show ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  auto* window = new PlatformWindow;
  window->title = desc.title != nullptr ? desc.title : "";
  window->desc = desc;
  // Points desc.title at the window's own copy, so it stays valid once the caller's string is
  // gone.
  window->desc.title = window->title.c_str();
  window->window = SDL_CreateWindow(window->title.c_str(), desc.outer.x, desc.outer.y, std::max(desc.outer.width, 1),
                                    std::max(desc.outer.height, 1), flags);
  if (window->window == nullptr) {
    delete window;
    return nullptr;
  }
  window->id = SDL_GetWindowID(window->window);
  if (desc.icon != nullptr && desc.icon->pixels != nullptr) set_icon(window->window, *desc.icon);
  // SDL's cursor visibility is global, not per window.
  SDL_ShowCursor(desc.arrowCursor ? SDL_ENABLE : SDL_DISABLE);
  sdl2_state.window = window;
  send(window, {EventKind::create});
  if (popup) {
    report_client_size(window, 0, 0, true);  // nothing is shown until the display mode is set
  } else {
    refresh_client_area(window, true);
  }
  return window;
}

void platform_window_destroy(PlatformWindow* window) {
  if (window == nullptr) return;
  // The handler hears destroy while the SDL window still exists.
  send(window, {EventKind::destroy});
  SDL_DestroyWindow(window->window);
  if (sdl2_state.window == window) sdl2_state.window = nullptr;
  delete window;
}

int platform_window_next_event(PlatformWindow* window, PlatformEvent* event) {
  if (window == nullptr) return 0;
  SDL_Event sdl_event;
  while (window->pending.empty() && SDL_PollEvent(&sdl_event)) translate(window, sdl_event);
  if (window->pending.empty()) return 0;
  *event = window->pending.pop_front();
  // The path points into dropPath. It stays valid until a later drop replaces it or the window is
  // destroyed.
  if (event->kind == EventKind::drop) event->path = window->dropPath.c_str();
  return 1;
}

// The window manager draws the frame, so the outer rectangle equals the client size at the origin.
WindowRect platform_window_frame_for_client(WindowStyle, std::int32_t client_width, std::int32_t client_height) {
  return {0, 0, client_width, client_height};
}

void platform_screen_size(std::int32_t* width, std::int32_t* height) {
  SDL_DisplayMode mode;
  // Falls back to 640x480 when video is not ready or the desktop mode cannot be read.
  if (sdl2_video_ready() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *width = mode.w;
    *height = mode.h;
  } else {
    *width = 640;
    *height = 480;
  }
}

void platform_window_set_rect(PlatformWindow* window, const WindowRect& outer) {
  if (window == nullptr) return;
  // Sizes are kept at least 1 by 1, as in platform_window_create.
  SDL_SetWindowSize(window->window, std::max(outer.width, 1), std::max(outer.height, 1));
  SDL_SetWindowPosition(window->window, outer.x, outer.y);
  // Called from outside event polling, so the resulting size event goes straight to the handler.
  refresh_client_area(window, true);
}

void platform_window_add_menu_command(PlatformWindow* window, std::int32_t id, const char*) {
  // The order of the calls sets the bindings: the first command added is Ctrl+1. The label is
  // ignored.
  if (window != nullptr) window->menuCommands.push_back(id);
}

void platform_window_accept_drops(PlatformWindow* window, bool accept) {
  if (window != nullptr) window->acceptsDrops = accept;
}

// The window argument is unused; hiding is global.
void platform_window_hide_cursor(PlatformWindow*) { SDL_ShowCursor(SDL_DISABLE); }

// Takes no null check, unlike the other entry points. A zero or negative size makes the whole
// window the client area again. After this the size event goes to the handler at once.
void sdl2_window_show_picture(PlatformWindow* window, std::int32_t width, std::int32_t height) {
  window->pictureWidth = width;
  window->pictureHeight = height;
  refresh_client_area(window, true);
}
