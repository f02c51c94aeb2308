// Bitmap-font text.
//
// A font is 91 run images, the glyphs of the characters 32 (space) to 122 ("z") in code
// order, all of one size: the first glyph's width is the advance, its height the line
// height. Owns the current font (none at program start). Formatted text goes through the
// shared text buffer of base/text_buffer.h. Main thread only.
#pragma once

#include <array>

#include "base/text_buffer.h"

#include "draw/image.h"

inline constexpr int kFontFirstCharacter = 32;
inline constexpr int kFontGlyphCount = 91;  // 32 .. 122
using Font = std::array<const RunImage*, kFontGlyphCount>;

// The current font of print_text. Start-up selects font 0; the board switches fonts for
// the hint rows and puts the previous one back.
void set_font(const Font* font);
const Font* get_font();

// Draws text with its first character's top left corner at (x, y) (or, with align_right,
// ending at x). Trailing spaces are not drawn; maximum > 0 cuts the text to that many
// characters. Characters from first up to 122 draw glyph code - first; others take their
// place but draw nothing. Null text or font: nothing. The game passes first 32, maximum 0.
void draw_text(const char* text, int x, int y, bool align_right, const Font* font, int first,
               int maximum);

// Formats like printf into the text buffer and draws it with the current font (nothing at
// all without one). x < 0 centres the text horizontally, y < 0 vertically; the centring
// counts trailing spaces. Used for the loading frame and the board's hint rows.
[[gnu::format(printf, 3, 4)]] void print_text(int x, int y, const char* format, ...);

