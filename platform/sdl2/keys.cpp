// The SDL2 back-end's key map: SDL scancodes to the Windows virtual-key codes that the
// display's hooks report. Letters, digits and function keys are ranges; the rest is a table.
// A pure lookup; main thread (event translation).
#include <array>

#include "platform/sdl2/sdl2_state.h"

namespace {

// Pairs one SDL scancode with the virtual-key code reported for it.
struct KeyCode {
  SDL_Scancode scancode;
  std::int32_t virtualKey;
};

// Keys outside the ranges handled in code. Left and right modifier keys share one code, and keypad
// Enter reports the same code as Return.
constexpr std::array<KeyCode, 38> kKeys{{
    {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},       {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},  {SDL_SCANCODE_LSHIFT, 0x10},    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},     {SDL_SCANCODE_RCTRL, 0x11},     {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},      {SDL_SCANCODE_PAUSE, 0x13},     {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, 0x1B},    {SDL_SCANCODE_SPACE, 0x20},     {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},  {SDL_SCANCODE_END, 0x23},       {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},      {SDL_SCANCODE_UP, 0x26},        {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},      {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},  {SDL_SCANCODE_KP_PERIOD, 0x6E}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},    {SDL_SCANCODE_COMMA, 0xBC},     {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},    {SDL_SCANCODE_SLASH, 0xBF},
}};

}  // namespace

std::int32_t sdl2_virtual_key(SDL_Scancode scancode) {
  // Ranges rely on SDL numbering these scancodes contiguously. For example, SDL_SCANCODE_C is
  // SDL_SCANCODE_A + 2, which gives 'C'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  // SDL numbers 0 after 9, so it falls outside the range above.
  if (scancode == SDL_SCANCODE_0) return '0';
  // Keypad digits start at 0x61. KP_3 gives 0x63, and KP_0 is handled on its own as 0x60.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 0x61 + (scancode - SDL_SCANCODE_KP_1);
  if (scancode == SDL_SCANCODE_KP_0) return 0x60;
  // F5 gives 0x70 + 4, which is 0x74.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 0x70 + (scancode - SDL_SCANCODE_F1);
  // Linear search; the first matching entry wins.
  for (const KeyCode& key : kKeys) {
    if (key.scancode == scancode) return key.virtualKey;
  }
  // Any key not covered reports -1.
  return -1;
}
