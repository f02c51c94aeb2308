// The headless back-end's window: an in-memory record with an event queue that tests fill.
// Main thread only.
#include <algorithm>

#include "platform/headless/state.h"

namespace {

// Delivers the event at once to the handler from the window's description, bypassing the queue
// that tests fill; with no handler the event is simply lost.
void send(PlatformWindow* window, const PlatformEvent& event) {
  if (window->desc.handler != nullptr) window->desc.handler(event);
}

// Sends a size event only when the client size really changes, so setting an outer rectangle that
// gives the same client size sends nothing.
void set_client_size(PlatformWindow* window, std::int32_t width, std::int32_t height) {
  if (width == window->clientWidth && height == window->clientHeight) return;
  window->clientWidth = width;
  window->clientHeight = height;
  send(window, {EventKind::size, width, height});
}

// Overlapped windows lose the frame's left and right edges from the width and its top and bottom
// edges from the height; every other style keeps the outer size. Results are clamped at 0, so a
// rectangle smaller than the frame gives a 0 x 0 client.
void client_size_for(const WindowRect& outer, WindowStyle style, std::int32_t* width, std::int32_t* height) {
  const bool framed = style == WindowStyle::overlapped;
  *width = std::max(0, outer.width - (framed ? kHeadlessFrame[0] + kHeadlessFrame[2] : 0));
  *height = std::max(0, outer.height - (framed ? kHeadlessFrame[1] + kHeadlessFrame[3] : 0));
}

}  // namespace

PlatformWindow* platform_window_create(const WindowDesc& desc) {
  HeadlessState& state = headless_state();
  // Only one window exists at a time: a second create returns null while the first is open, as
  // does a refusal a test has switched on.
  if (headless_refused(HeadlessRefusal::window_create) || state.window != nullptr) return nullptr;
  auto* window = new PlatformWindow;
  window->desc = desc;
  window->title = desc.title != nullptr ? desc.title : "";
  // Points the stored description at the window's own copy of the title, so it stays valid after
  // the caller's string goes away.
  window->desc.title = window->title.c_str();
  window->outer = desc.outer;
  state.window = window;
  ++state.windowsCreated;
  // The handler sees the create event before the first size event.
  send(window, {EventKind::create});
  std::int32_t width = 0;
  std::int32_t height = 0;
  client_size_for(desc.outer, desc.style, &width, &height);
  window->clientWidth = -1;  // so that the first size is always sent
  set_client_size(window, width, height);
  return window;
}

void platform_window_destroy(PlatformWindow* window) {
  if (window == nullptr) return;
  // The handler gets the destroy event while the window is still registered. The created count is
  // not lowered.
  send(window, {EventKind::destroy});
  HeadlessState& state = headless_state();
  if (state.window == window) state.window = nullptr;
  delete window;
}

int platform_window_next_event(PlatformWindow* window, PlatformEvent* event) {
  // Returns 0 when there is nothing queued; otherwise events come out in the order they were
  // pushed.
  if (window == nullptr || window->queue.empty()) return 0;
  *event = window->queue.front();
  window->queue.pop_front();
  if (event->kind == EventKind::drop) {
    // Drop paths sit in their own queue, one per queued drop event and in the same order. The path
    // is kept in the window so the returned pointer stays valid until the next drop event is read.
    window->currentPath = window->paths.front();
    window->paths.pop_front();
    event->path = window->currentPath.c_str();
  }
  return 1;
}

WindowRect platform_window_frame_for_client(WindowStyle style, std::int32_t client_width,
                                            std::int32_t client_height) {
  // Popups have no frame. Otherwise the frame reaches into negative coordinates above and left of
  // the client origin.
  if (style == WindowStyle::popup) return {0, 0, client_width, client_height};
  return {-kHeadlessFrame[0], -kHeadlessFrame[1], client_width + kHeadlessFrame[0] + kHeadlessFrame[2],
          client_height + kHeadlessFrame[1] + kHeadlessFrame[3]};
}

void platform_screen_size(std::int32_t* width, std::int32_t* height) {
  *width = headless_state().screenWidth;
  *height = headless_state().screenHeight;
}

void platform_window_set_rect(PlatformWindow* window, const WindowRect& outer) {
  if (window == nullptr) return;
  window->outer = outer;
  std::int32_t width = 0;
  std::int32_t height = 0;
  client_size_for(outer, window->desc.style, &width, &height);
  set_client_size(window, width, height);
}

void platform_window_add_menu_command(PlatformWindow* window, std::int32_t id, const char* text) {
  // A null text is stored as an empty string.
  if (window != nullptr) window->menu.emplace_back(id, text != nullptr ? text : "");
}

void platform_window_accept_drops(PlatformWindow* window, bool accept) {
  if (window != nullptr) window->acceptsDrops = accept;
}

void platform_window_hide_cursor(PlatformWindow* window) {
  if (window != nullptr) window->cursorHidden = true;
}

// >>controls

void headless_push_event(const PlatformEvent& event) {
  PlatformWindow* window = headless_state().window;
  // Events pushed while no window is open are discarded.
  if (window == nullptr) return;
  if (event.kind == EventKind::size) {  // the user resized the window
    // The recorded client size is updated at push time, before the event is read, and the handler
    // is not called.
    window->clientWidth = event.a;
    window->clientHeight = event.b;
  }
  window->queue.push_back(event);
  if (event.kind == EventKind::drop) window->paths.emplace_back(event.path != nullptr ? event.path : "");
}

// Called by the presenter when the screen belongs to a full-screen window: it covers the mode.
void headless_window_cover_screen(PlatformWindow* window, std::int32_t width, std::int32_t height) {
  if (window == nullptr) return;
  // The client becomes exactly width x height whatever the window's style.
  window->outer = {0, 0, width, height};
  set_client_size(window, width, height);
}

void headless_window_activate(PlatformWindow* window) {
  // Queued for the reader, not sent to the handler.
  if (window != nullptr) window->queue.push_back({EventKind::activate_app, 1});
}

HeadlessWindowInfo headless_window() {
  HeadlessWindowInfo info;
  const PlatformWindow* window = headless_state().window;
  // With no open window the default info is returned, with open left false.
  if (window == nullptr) return info;
  info.open = true;
  info.title = window->title;
  info.style = window->desc.style;
  info.outer = window->outer;
  info.clientWidth = window->clientWidth;
  info.clientHeight = window->clientHeight;
  info.shown = window->desc.show;
  info.cursorHidden = window->cursorHidden;
  info.acceptsDrops = window->acceptsDrops;
  // Shares the icon's pixel pointer; the pixels are not copied.
  info.iconPixels = window->desc.icon != nullptr ? window->desc.icon->pixels : nullptr;
  info.menuCommands = window->menu;
  return info;
}

// Counts every successful create over the whole run.
int headless_windows_created() { return headless_state().windowsCreated; }
