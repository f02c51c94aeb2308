// Bitmap-font text (see text.h). Main thread only.
#include "draw/text.h"

#include <cstdint>
#include <cstring>

#include "draw/frame.h"
#include "draw/internal.h"

namespace {

// Advance and line height are read from the first glyph only, the space at index 0, and the other
// glyphs are taken to match it.
int glyph_advance(const Font& font) { return image_width(font[0]); }
int glyph_height(const Font& font) { return image_height(font[0]); }

// The characters before the terminating zero, less the spaces at the end.
std::int64_t drawn_length(const char* text) {
  std::int64_t n = static_cast<std::int64_t>(std::strlen(text));
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

}  // namespace

void set_font(const Font* font) { draw_state.font = font; }

const Font* get_font() { return draw_state.font; }

void draw_text(const char* text, int x, int y, bool align_right, const Font* font, int first,
               int maximum) {
  if (text == nullptr || font == nullptr) return;
  std::int64_t n = drawn_length(text);
  // The cut applies after trailing spaces are dropped: "ab  " with maximum 1 draws only "a".
  if (maximum > 0 && n > maximum) n = maximum;
  const std::int64_t advance = glyph_advance(*font);
  std::int64_t at = x;
  // With advance 8 and 3 characters, x 100 starts the text at 76, so its last glyph ends at 100.
  if (align_right) at -= advance * n;
  // Glyphs that start more than one advance left of the screen are passed over undrawn: with
  // advance 8, at -20 steps once to -12 and again to -4.
  while (at < -advance && n > 0) {
    ++text;
    --n;
    at += advance;
  }
  for (; n > 0; --n, ++text, at += advance) {
    if (at > framebuffer_width) return;
    // The signed char cast turns bytes above 127 negative, so they fall below first and draw
    // nothing.
    const int code = static_cast<signed char>(*text);
    const int index = code - first;
    if (code >= first && code < 123 && index >= 0 && index < kFontGlyphCount)
      draw_image((*font)[static_cast<std::size_t>(index)], static_cast<int>(at), y);
  }
}

void print_text(int x, int y, const char* format, ...) {
  if (draw_state.font == nullptr) return;
  std::va_list args;
  va_start(args, format);
  const std::size_t length = format_text_v(text_buffer(), format, args);
  va_end(args);
  if (x < 0 || y < 0) {
    if (length == 0) return;
    if (x < 0)
      x = static_cast<int>((framebuffer_width - std::int64_t{glyph_advance(*draw_state.font)} *
                                                    static_cast<std::int64_t>(length)) >> 1);
    if (y < 0) y = (framebuffer_height - glyph_height(*draw_state.font)) >> 1;
  }
  draw_text(text_buffer().data(), x, y, false, draw_state.font, kFontFirstCharacter, 0);
}
