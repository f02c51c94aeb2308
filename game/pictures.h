// The game's pictures: the three fonts, the cursor's frames, the new-puzzle button and the
// window icon.
//
// Their readable sources are ASCII art under game/pictures/ (the cursor is computed from
// its geometry); the compiler packs them into packed images in the program's data, and
// prepare_game_images converts those once into the run images that the frame draws.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "draw/image.h"
#include "draw/text.h"

inline constexpr int kGameFontCount = 3;
inline constexpr int kGlyphSize = 8;
inline constexpr int kCursorFrameCount = 9;
inline constexpr int kCursorSize = 17;
inline constexpr int kNewPuzzleButtonWidth = 15;
inline constexpr int kNewPuzzleButtonHeight = 13;
inline constexpr int kGameIconSize = 32;
// Icon pixels of this value are see-through (the display's transparent key).
inline constexpr std::uint32_t kWindowIconTransparentKey = 0xFF00FF;

// The converted pictures. Fonts: 0 white (given digits, hint rows A and D, the loading text;
// the default), 1 yellow (entered digits, hint row B), 2 green (hint row C). The cursor's frames
// are 17 x 17, light blue and light yellow, in animation order; the new-puzzle button is 15 x 13,
// orange. Null images until prepare_game_images has run; never freed.
struct GamePictures {
  std::array<Font, kGameFontCount> fonts{};
  std::array<const RunImage*, kCursorFrameCount> cursorFrames{};
  const RunImage* newPuzzleButton = nullptr;
};

// The frame, the tools and the tests read the pictures through this.
const GamePictures& game_pictures();

// Game start-up, once before the first frame (later calls do nothing): converts every
// packed picture into the tables above and selects font 0 as the current font. 1 on
// success, 0 when a picture could not be converted.
int prepare_game_images();

// The packed pictures themselves, as they lie in the program's data (tests, tools).
std::span<const std::uint8_t> packed_glyph(int font, int glyph);
std::span<const std::uint8_t> packed_cursor_frame(int frame);
std::span<const std::uint8_t> packed_new_puzzle_button();

// The window icon: 32 x 32 pixels 0x00RRGGBB, rows top to bottom, kWindowIconTransparentKey
// where it is see-through. Static data: it outlives the display.
std::span<const std::uint32_t, kGameIconSize * kGameIconSize> window_icon_pixels();
