// The window and its events, as the display sees them.
//
// One back-end (platform/sdl2, platform/headless) implements this. The display (display/) is
// the only caller: it creates at most one window at a time, from the main thread, and turns
// the events below into its own actions and the game's hooks. Events travel as small
// PlatformEvent records. A few are handed to the window's handler at once, from inside the
// call that caused them (create and size from platform_window_create, size from
// platform_window_set_rect, destroy from platform_window_destroy); every other event waits in
// the back-end's queue until the display pumps it with platform_window_next_event.
// Main thread only.
#pragma once

#include <cstdint>

struct PlatformWindow;  // owned by the back-end; valid from create until destroy

enum class EventKind : std::uint8_t {
  create,          // the window now exists (sent from inside platform_window_create)
  destroy,         // the window is going away (sent from inside platform_window_destroy)
  set_focus,       // keyboard focus gained
  kill_focus,      // keyboard focus lost
  activate_app,    // a: 1 when the program became the active one, 0 when it stopped being
  size,            // a, b: the new client width and height in pixels
  paint,           // the client area needs repainting
  close,           // the user asked to close the window (close box, Alt+F4, a termination signal)
  key_down,        // a: Windows virtual-key code (Escape 0x1B, End 0x23, 'A'..'Z', '0'..'9', ...)
  key_up,          // a: as key_down
  button_down,     // a: a PointerButton
  button_up,       // a: a PointerButton
  pointer_move,    // a, b: pointer position in client pixels
  set_cursor,      // the pointer is over the window: the display may hide it
  wheel,           // a: wheel delta, positive when turned away from the user (120 per notch)
  drop,            // path: the first file of a drop onto the window
  system_command,  // a: the id of a system-menu command (see platform_window_add_menu_command)
};

enum PointerButton : std::int32_t { kButtonLeft = 0, kButtonMiddle = 1, kButtonRight = 2 };

struct PlatformEvent {
  EventKind kind;
  std::int32_t a = 0;
  std::int32_t b = 0;
  const char* path = nullptr;  // drop only; valid until the handler returns
};

// The display's window procedure. Called on the main thread, possibly re-entered: a handler
// may destroy the window and create another while it runs.
using WindowHandler = void (*)(const PlatformEvent& event);

enum class WindowStyle : std::uint8_t {
  popup,       // no frame, for full-screen presentation
  overlapped,  // a normal framed, resizable window with a system menu
};

struct WindowRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A 32 x 32 picture, 0x00RRGGBB pixels, rows top to bottom; pixels equal to transparent_key
// are see-through.
struct WindowIcon {
  const std::uint32_t* pixels = nullptr;
  std::uint32_t transparentKey = 0;
};
inline constexpr int kWindowIconSize = 32;

struct WindowDesc {
  const char* title = "";
  WindowStyle style = WindowStyle::overlapped;
  WindowRect outer;             // position and size including the frame
  bool show = true;             // shown at once (a popup waits for full-screen presentation)
  bool arrowCursor = true;     // false: no cursor of its own
  const WindowIcon* icon = nullptr;  // null: the back-end's default
  WindowHandler handler = nullptr;
};

// display_open. Creates the window; sends create, then size with the client size. Null on failure.
PlatformWindow* platform_window_create(const WindowDesc& desc);

// display_close. Sends destroy, then frees the window; queued events of it are dropped. Null is ignored.
void platform_window_destroy(PlatformWindow* window);

// display_update's pump. Takes the next queued event of the window into *event: 1, or 0 when
// the queue is empty. The caller hands the event to its handler.
int platform_window_next_event(PlatformWindow* window, PlatformEvent* event);

// display_open and the zoom. The outer rectangle of a window of the given style whose client
// area is client_width x client_height, placed at 0, 0 (left and top may be negative).
WindowRect platform_window_frame_for_client(WindowStyle style, std::int32_t client_width,
                                            std::int32_t client_height);

// display_open and the zoom: the size of the screen, for centring windows.
void platform_screen_size(std::int32_t* width, std::int32_t* height);

// The zoom. Moves and resizes the window to an outer rectangle; sends size when the client
// size changed.
void platform_window_set_rect(PlatformWindow* window, const WindowRect& outer);

// display_open (windowed). Appends a command to the window's system menu; choosing it queues a
// system_command event with that id. The SDL2 back-end, which has no system menu, binds the
// n-th appended command to Ctrl+n.
void platform_window_add_menu_command(PlatformWindow* window, std::int32_t id, const char* text);

// display_open. Lets files be dropped on the window (drop events).
void platform_window_accept_drops(PlatformWindow* window, bool accept);

// The display's window procedure, on set_cursor in full-screen: hides the pointer while it
// is over the window.
void platform_window_hide_cursor(PlatformWindow* window);
