// The game's pictures (see pictures.h): ASCII art and the cursor's geometry, packed at
// compile time into packed images, converted at start-up. Main thread only.
#include "game/pictures.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "draw/packed.h"

namespace {

// >>art: reading the ASCII art sources

constexpr std::string_view kGlyphArt =
#include "game/pictures/font_glyphs.inc"
    ;
constexpr std::string_view kButtonArt =
#include "game/pictures/new_puzzle_button.inc"
    ;
constexpr std::string_view kIconArt =
#include "game/pictures/window_icon.inc"
    ;

// Calls line(text) for every line of art that is neither empty nor a ';' comment.
template <class Line>
constexpr void for_each_art_line(std::string_view art, Line&& line) {
  while (!art.empty()) {
    const std::size_t end = art.find('\n');
    const std::string_view text = art.substr(0, end);
    if (!text.empty() && text[0] != ';') line(text);
    if (end == std::string_view::npos) break;
    art.remove_prefix(end + 1);
  }
}

template <std::size_t Count, std::size_t Pixels>
using PictureSet = std::array<std::array<std::int8_t, Pixels>, Count>;

// One picture from art whose characters map to palette indices through key: the character
// at position i of key is palette index i; any other character is see-through.
template <int Width, int Height>
constexpr std::array<std::int8_t, Width * Height> picture_from_art(std::string_view art,
                                                                  std::string_view key) {
  std::array<std::int8_t, Width * Height> pixels{};
  pixels.fill(kPackedTransparent);
  int y = 0;
  for_each_art_line(art, [&](std::string_view line) {
    if (y >= Height || line.size() != Width) throw std::invalid_argument("art line of the wrong size");
    for (int x = 0; x < Width; ++x) {
      const std::size_t index = key.find(line[static_cast<std::size_t>(x)]);
      if (index != std::string_view::npos) pixels[static_cast<std::size_t>(y * Width + x)] = static_cast<std::int8_t>(index);
    }
    ++y;
  });
  if (y != Height) throw std::invalid_argument("art of the wrong height");
  return pixels;
}

// >>fonts: 5 x 7 shapes in 8 x 8 glyphs with a drop shadow

constexpr int kShapeWidth = 5, kShapeHeight = 7;
constexpr std::int8_t kShadow = 0, kInk = 1;  // palette order of every font

constexpr PictureSet<kFontGlyphCount, 64> glyph_pictures() {
  PictureSet<kFontGlyphCount, 64> glyphs{};
  for (auto& glyph : glyphs) glyph.fill(kPackedTransparent);
  int block_row = 0, block_first = 0, block_size = 0;
  for_each_art_line(kGlyphArt, [&](std::string_view line) {
    if (block_row == 0) block_size = static_cast<int>(line.size() + 1) / (kShapeWidth + 1);
    for (int g = 0; g < block_size; ++g) {
      if (block_first + g >= kFontGlyphCount) throw std::invalid_argument("more glyphs than the font holds");
      for (int x = 0; x < kShapeWidth; ++x)
        if (line[static_cast<std::size_t>(g * (kShapeWidth + 1) + x)] == '#')
          glyphs[static_cast<std::size_t>(block_first + g)][static_cast<std::size_t>(block_row * 8 + x + 1)] = kInk;
    }
    if (++block_row == kShapeHeight) block_row = 0, block_first += block_size;
  });
  if (block_first != kFontGlyphCount || block_row != 0) throw std::invalid_argument("the font art is incomplete");
  // The shadow falls one pixel right and down, so the glyphs stay legible on any background.
  for (auto& glyph : glyphs) {
    const auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && glyph[static_cast<std::size_t>(y * 8 + x)] == kInk; };
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (!ink(x, y) && (ink(x - 1, y) || ink(x, y - 1) || ink(x - 1, y - 1)))
          glyph[static_cast<std::size_t>(y * 8 + x)] = kShadow;
  }
  return glyphs;
}

// >>cursor: two square rings, four dashes that crawl around them

// Frame f of the cursor: the rings at Chebyshev distance 7 and 8 from the centre, light
// yellow where a dash lies and light blue between dashes. Over the nine frames the dashes
// move a quarter turn, so frame 0 follows frame 8 seamlessly.
constexpr PictureSet<kCursorFrameCount, kCursorSize * kCursorSize> cursor_pictures() {
  constexpr std::int8_t kBlue = 0, kYellow = 1;
  constexpr int kCentre = kCursorSize / 2;
  PictureSet<kCursorFrameCount, kCursorSize * kCursorSize> frames{};
  for (int f = 0; f < kCursorFrameCount; ++f) {
    for (int y = 0; y < kCursorSize; ++y) {
      for (int x = 0; x < kCursorSize; ++x) {
        const int dx = x - kCentre, dy = y - kCentre;
        const int r = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        std::int8_t pixel = kPackedTransparent;
        if (r >= kCentre - 1) {
          // Position along the ring, clockwise from the top left corner, 0 .. 8r - 1.
          int t = 0;
          if (dy == -r && dx < r) t = dx + r;
          else if (dx == r && dy < r) t = 2 * r + dy + r;
          else if (dy == r && dx > -r) t = 4 * r + r - dx;
          else t = 6 * r + r - dy;
          // Four dashes a ring; phase in eighteenths of a dash period.
          const int phase = ((t * 72) / (8 * r) - 2 * f + 18 * kCursorFrameCount) % 18;
          pixel = phase < 9 ? kYellow : kBlue;
        }
        frames[static_cast<std::size_t>(f)][static_cast<std::size_t>(y * kCursorSize + x)] = pixel;
      }
    }
  }
  return frames;
}

// >>packing

// Picture Index of a constant set, packed with a constant palette. Every picture is a
// compile-time evaluation of its own, which keeps each well within the compilers' step limits.
template <const auto& Pictures, int Width, int Height, const auto& Palette, std::size_t Index>
constexpr auto kPacked = pack_image<packed_image_bytes(Pictures[Index], Width, Height, Palette)>(
    Pictures[Index], Width, Height, Palette);

template <const auto& Pictures, int Width, int Height, const auto& Palette, std::size_t... Index>
constexpr auto packed_table(std::index_sequence<Index...>) {
  return std::array<std::span<const std::uint8_t>, sizeof...(Index)>{
      std::span<const std::uint8_t>(kPacked<Pictures, Width, Height, Palette, Index>)...};
}

constexpr std::array<std::uint32_t, 2> kWhiteFont{0x000000, 0xFFFFFF};
constexpr std::array<std::uint32_t, 2> kYellowFont{0x000000, 0xFFFF00};
constexpr std::array<std::uint32_t, 2> kGreenFont{0x21714E, 0x75F9D8};
constexpr std::array<std::uint32_t, 2> kCursorPalette{0x8080FF, 0xFFFF80};
constexpr std::array<std::uint32_t, 1> kButtonPalette{0xFC7F00};

constexpr auto kGlyphs = glyph_pictures();
constexpr auto kEveryGlyph = std::make_index_sequence<kFontGlyphCount>{};
constexpr std::array<std::array<std::span<const std::uint8_t>, kFontGlyphCount>, kGameFontCount> kPackedFonts{
    packed_table<kGlyphs, kGlyphSize, kGlyphSize, kWhiteFont>(kEveryGlyph),
    packed_table<kGlyphs, kGlyphSize, kGlyphSize, kYellowFont>(kEveryGlyph),
    packed_table<kGlyphs, kGlyphSize, kGlyphSize, kGreenFont>(kEveryGlyph),
};

constexpr auto kCursor = cursor_pictures();
constexpr auto kPackedCursor = packed_table<kCursor, kCursorSize, kCursorSize, kCursorPalette>(
    std::make_index_sequence<kCursorFrameCount>{});

constexpr auto kButton = picture_from_art<kNewPuzzleButtonWidth, kNewPuzzleButtonHeight>(kButtonArt, "#");
constexpr auto kPackedButton = pack_image<packed_image_bytes(kButton, kNewPuzzleButtonWidth, kNewPuzzleButtonHeight,
                                                             kButtonPalette)>(
    kButton, kNewPuzzleButtonWidth, kNewPuzzleButtonHeight, kButtonPalette);

// >>icon

constexpr std::array<std::uint32_t, 5> kIconPalette{0x202030, 0xF4F4F0, 0x3050C0, 0xFFFF80, 0xFC7F00};

constexpr std::array<std::uint32_t, kGameIconSize * kGameIconSize> icon_pixels() {
  const auto indices = picture_from_art<kGameIconSize, kGameIconSize>(kIconArt, "kwby#");
  std::array<std::uint32_t, kGameIconSize * kGameIconSize> pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = indices[i] == kPackedTransparent ? kWindowIconTransparentKey
                                                 : kIconPalette[static_cast<std::size_t>(indices[i])];
  return pixels;
}

constexpr auto kIcon = icon_pixels();

// The converted pictures and whether every one of them converted.
struct PictureState {
  GamePictures pictures;
  bool prepared = false;
};
PictureState picture_state;

}  // namespace

const GamePictures& game_pictures() { return picture_state.pictures; }

std::span<const std::uint8_t> packed_glyph(int font, int glyph) {
  if (font < 0 || font >= kGameFontCount || glyph < 0 || glyph >= kFontGlyphCount) return {};
  return kPackedFonts[static_cast<std::size_t>(font)][static_cast<std::size_t>(glyph)];
}

std::span<const std::uint8_t> packed_cursor_frame(int frame) {
  if (frame < 0 || frame >= kCursorFrameCount) return {};
  return kPackedCursor[static_cast<std::size_t>(frame)];
}

std::span<const std::uint8_t> packed_new_puzzle_button() { return kPackedButton; }

std::span<const std::uint32_t, kGameIconSize * kGameIconSize> window_icon_pixels() { return kIcon; }

int prepare_game_images() {
  if (picture_state.prepared) return 1;
  GamePictures& pictures = picture_state.pictures;
  bool all = true;
  const auto convert = [&](std::span<const std::uint8_t> packed) {
    const RunImage* image = convert_packed_image(packed);
    all = all && image != nullptr;
    return image;
  };
  for (int f = 0; f < kGameFontCount; ++f)
    for (int g = 0; g < kFontGlyphCount; ++g)
      pictures.fonts[static_cast<std::size_t>(f)][static_cast<std::size_t>(g)] = convert(packed_glyph(f, g));
  for (int i = 0; i < kCursorFrameCount; ++i) pictures.cursorFrames[static_cast<std::size_t>(i)] = convert(packed_cursor_frame(i));
  pictures.newPuzzleButton = convert(packed_new_puzzle_button());
  set_font(&pictures.fonts[0]);
  picture_state.prepared = all;
  return all ? 1 : 0;
}
