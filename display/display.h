// The display: the window and the presentation of the game's framebuffer.
//
// One display per process. Start-up opens it once, the frame loop calls display_update once
// per frame, and the display's own window procedure (display/events.h) calls the repaint, the
// full-screen toggle and display_close. Everything runs on the main thread.
//
// The framebuffer belongs to the caller: width x height 32-bit words 0x00RRGGBB, rows top to
// bottom, each row right after the previous one. The display reads it in display_update and
// keeps no pointer to it. The sizes are the caller's own variables, which the display rewrites
// through the pointers it was given when full-screen presentation changes them (256 x 256
// windowed, 640 x 480 full-screen); after every successful open it calls
// refresh_framebuffer_geometry().
#pragma once

#include <cstdint>

// What the user is told when the display cannot be opened (at start-up, or when the End key's
// re-open and the way back both fail).
inline constexpr const char* kDisplayFailureText =
    "     cannot render the framebuffer\n\nyou need directx 5 or more,\n\ta minimum of 16b color deep";
inline constexpr const char* kDisplayFailureCaption = "that's too bad :|";

// Start-up, before display_open. The window's icon: 32 x 32 pixels 0x00RRGGBB, rows top to
// bottom, pixels equal to transparent_key see-through. The pixels are read at every open and
// must outlive the display. Null: no icon of our own.
void display_set_icon(const std::uint32_t* pixels, std::uint32_t transparent_key);

// Start-up, and the toggle. Creates the window and the presentation for the size read through
// the two pointers (which are kept). A null title keeps the stored one; when either pointer is
// null, the stored size and pointers are used. 1 when everything exists, 0 on any failure
// (and then nothing half-made is kept).
int display_open(const char* title, std::int32_t* width, std::int32_t* height);

// The frame loop, once per frame. Pumps the window's pending events, converts the frame into
// the screen's format and shows it, then paces: returns no sooner than 13 ms after the previous
// paced frame ended. 1 after a frame was shown, and at once, without drawing or pacing, while
// the full-screen program is inactive; 0 when the drawing surface could not be locked (the
// frame is dropped) or the display is not open.
int display_update(const std::uint32_t* framebuffer);

// The window procedure on close (exit_flag 1) and the toggle (0). Releases the presentation
// and destroys the window. With a non-zero exit_flag it then calls the on_exit hook, switches
// the screen saver back on and ends the process with code 0; it does not return.
void display_close(int exit_flag);

// Start-up's failure message, and anyone with something to tell the user. A modal box with an
// OK button, owned by the window when there is one; caption "info" when caption is null.
int display_message_box(const char* text, const char* caption);

// The window procedure on paint, and display_update: scales the last converted frame onto
// the window's client area. Windowed only; nothing when there is no presentation.
void display_present_window();

// The window procedure on the End key: closes and re-opens in the other mode. When the new
// mode cannot be opened the display goes back to the mode it had; when even that fails, the
// user is told and the process ends with code 1 (the program never runs on without a display).
void display_toggle_full_screen();

// Dispatches every pending window event (the pump that begins display_update).
void display_dispatch_pending();

// Whether full-screen presentation is in force (1) or the window (0).
int display_is_full_screen();
