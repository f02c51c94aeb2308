// The pointer position in framebuffer pixels.
//
// Written by the display's event handling on every pointer move (scaled from the client
// area to the framebuffer); read by the game at any time. Main thread only.
#pragma once

#include <cstdint>

extern std::int32_t mouse_x;
extern std::int32_t mouse_y;
