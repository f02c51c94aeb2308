// The window's events as the game sees them: ten hooks and the pointer position.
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

// Start-up, once, after display_open (so the first window's creation is not reported).
// Replaces all ten hooks at once, nulls included. The table survives the full-screen toggle.
//   on_key_down      key pressed, except Escape, which is swallowed
//   on_key_up        key released (Escape included)
//   on_button_down   mouse button pressed
//   on_button_up     mouse button released
//   on_window_change window created or destroyed, focus gained
//   on_focus_lost    focus lost
//   on_mouse_move    pointer moved; the position is already in mouse_x, mouse_y
//   on_file_drop     a dropped file that the drop rule sends to the game (see below)
//   on_exit          the window was closed: just before the process ends
//   on_wheel         the mouse wheel turned
void display_set_event_hooks(KeyHook on_key_down, KeyHook on_key_up, ButtonHook on_button_down,
                             ButtonHook on_button_up, NotifyHook on_window_change, NotifyHook on_focus_lost,
                             NotifyHook on_mouse_move, DropHook on_file_drop, NotifyHook on_exit,
                             WheelHook on_wheel);

// The drop rule. A name whose third character from the end is a dot followed by x or X (a
// two-character extension such as .xm) is a module: it goes to switch_module. Another
// two-character extension is ignored. Every other name (no extension, or one of one, three or
// more characters, or a name under three characters) goes to on_file_drop.
enum class DropTarget : std::uint8_t { file_drop_hook, switch_module, ignored };
DropTarget classify_dropped_name(const char* name);

// The music switch that the display calls directly for a dropped module (the game's
// switch_module). Start-up sets it with the hooks; null drops modules silently.
using SwitchModuleFn = int (*)(const char* path);
void display_set_module_switch(SwitchModuleFn switch_module);
