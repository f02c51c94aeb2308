// The window's events as the game sees them: a record of ten hooks and the pointer position.
//
// The display's window procedure turns each platform event into the display's own actions
// (repaint, zoom, full-screen toggle, close) and into calls of the hooks below. It runs on the
// main thread inside display_update's pump and inside window creation, destruction and
// resizing; the hooks run there synchronously and may call back into the display. A null hook
// means the event is not reported; the display's own handling still happens.
#pragma once

#include <cstdint>

using KeyHook = void (*)(int virtual_key);  // 0 .. 255, Windows virtual-key codes
using ButtonHook = void (*)(int button);    // -1 left, 0 middle, 1 right
using NotifyHook = void (*)();
using DropHook = void (*)(const char* path);
using WheelHook = void (*)(int towards_user);  // 1 turned towards the user, 0 away

// The system-menu commands of the windowed display (Ctrl+1 and Ctrl+2 under SDL2).
inline constexpr std::int32_t kZoom1Command = 1025;
inline constexpr std::int32_t kZoom2Command = 1026;

// The game's hooks, one per event it may want to hear of.
struct EventHooks {
  KeyHook on_key_down = nullptr;         // key pressed, except Escape, which is swallowed
  KeyHook on_key_up = nullptr;           // key released (Escape included)
  ButtonHook on_button_down = nullptr;   // mouse button pressed
  ButtonHook on_button_up = nullptr;     // mouse button released
  NotifyHook on_window_change = nullptr; // window created or destroyed, focus gained
  NotifyHook on_focus_lost = nullptr;    // focus lost
  NotifyHook on_mouse_move = nullptr;    // pointer moved; the position is already in mouse_x, mouse_y
  DropHook on_file_drop = nullptr;       // a file was dropped on the window (its full path)
  NotifyHook on_exit = nullptr;          // the window was closed: just before the process ends
  WheelHook on_wheel = nullptr;          // the mouse wheel turned
};

// Start-up, once, after display_open (so the first window's creation is not reported).
// Replaces the whole table, nulls included. The table survives the full-screen toggle.
void display_set_event_hooks(const EventHooks& hooks);
