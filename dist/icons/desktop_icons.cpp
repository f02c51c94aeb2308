// desktop_icons: the game's icon for the desktop's menus and docks, one PNG file per size of the
// hicolor icon theme. At 32 x 32 it is the window icon's own art (game/pictures/window_icon.inc),
// pixel for pixel. Every other size is drawn anew from the same design, at that size, rather
// than scaled: a 3 x 3 board on paper with ink lines and a drop shadow, the given digits in blue
// in the game's own font, shaped as the game draws them, and the selected cell in yellow with
// an entered digit. Lines, shadow and digits grow in whole pixels, so the large icons stay as
// crisp as the small one.
//
//   desktop_icons <size> <out.png>      size 16 to 512
//
// The PNG is 8-bit indexed with one see-through entry, its data in stored (uncompressed) deflate
// blocks: the files are small enough as they are, and any reader takes them. A build tool on the
// build machine; one thread; exits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "archive/format/crc32.h"
#include "draw/frame.h"
#include "draw/image.h"
#include "game/pictures.h"

namespace {

// >>design

// Palette indices; 0 is see-through.
enum Ink : std::uint8_t { kClear, kInk, kPaper, kGiven, kSelected, kEntered, kGivenShadow, kEnteredShadow, kInkCount };

// The board as the window icon's art shows it, row by row: a digit per cell (0: empty) and
// the selected cell, which holds the one entered digit.
constexpr std::array<int, 9> kDigits{5, 0, 7, 0, 3, 0, 1, 1, 9};
constexpr int kSelectedCell = 7;

// Where the art shows each colour, so that the large icons take the art's own colours.
struct Sample {
  Ink ink;
  int x, y;
};
constexpr std::array<Sample, 5> kColourSamples{{
    {kInk, 0, 0}, {kPaper, 1, 1}, {kGiven, 4, 3}, {kSelected, 11, 21}, {kEntered, 15, 23}}};

struct Picture {
  int size = 0;
  std::vector<std::uint8_t> pixels;  // palette indices, rows top to bottom
  std::array<std::uint32_t, kInkCount> palette{};

  void fill(int x, int y, int width, int height, Ink ink) {
    for (int row = std::max(y, 0); row < std::min(y + height, size); ++row)
      for (int column = std::max(x, 0); column < std::min(x + width, size); ++column)
        pixels[static_cast<std::size_t>(row * size + column)] = ink;
  }
};

// A colour a third of the way from the cell's colour to the digit's: the digits' shadow.
std::uint32_t mix(std::uint32_t digit, std::uint32_t cell) {
  std::uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t d = (digit >> shift) & 0xFF, c = (cell >> shift) & 0xFF;
    mixed |= (c + (d > c ? (d - c) / 3 : 0) - (c > d ? (c - d) / 3 : 0)) << shift;
  }
  return mixed;
}

// The art's colours; false when a sample no longer lands on a colour of its own (the art
// was redrawn: move the samples with it).
bool take_art_colours(Picture& picture) {
  const auto art = window_icon_pixels();
  for (const Sample& sample : kColourSamples) {
    const std::uint32_t colour = art[static_cast<std::size_t>(sample.y * kGameIconSize + sample.x)];
    if (colour == kWindowIconTransparentKey) return false;
    for (const Sample& other : kColourSamples)
      if (other.ink < sample.ink && picture.palette[other.ink] == colour) return false;
    picture.palette[sample.ink] = colour;
  }
  picture.palette[kGivenShadow] = mix(picture.palette[kGiven], picture.palette[kPaper]);
  picture.palette[kEnteredShadow] = mix(picture.palette[kEntered], picture.palette[kSelected]);
  return true;
}

// The art itself, at 32 x 32.
void copy_art(Picture& picture) {
  const auto art = window_icon_pixels();
  for (std::size_t i = 0; i < art.size(); ++i) {
    if (art[i] == kWindowIconTransparentKey) continue;
    for (std::uint8_t ink = kInk; ink < kInkCount; ++ink)
      if (picture.palette[ink] == art[i]) picture.pixels[i] = ink;
  }
}

// >>digits: the game's font, read back from what its drawing code puts on a frame

// Per glyph pixel: 0 empty, 1 ink, 2 the font's drop shadow.
using Shape = std::array<std::uint8_t, kGlyphSize * kGlyphSize>;

// Font 0's glyph for the digit, drawn on a frame of a colour the font does not have: its ink
// is white, its shadow black.
Shape digit_shape(int digit) {
  std::array<std::uint32_t, kGlyphSize * kGlyphSize> frame{};
  frame.fill(kWindowIconTransparentKey);
  framebuffer_pixels = frame.data();
  framebuffer_width = kGlyphSize;
  framebuffer_height = kGlyphSize;
  refresh_framebuffer_geometry();
  draw_image(game_pictures().fonts[0]['0' + digit - kFontFirstCharacter], 0, 0);
  Shape shape{};
  for (std::size_t i = 0; i < frame.size(); ++i) shape[i] = frame[i] == 0xFFFFFF ? 1 : frame[i] == 0 ? 2 : 0;
  framebuffer_pixels = nullptr;
  return shape;
}

// The box of the shape's ink and shadow within its 8 x 8 glyph.
struct Box {
  int left = kGlyphSize, top = kGlyphSize, right = -1, bottom = -1;
};
Box ink_box(const Shape& shape) {
  Box box;
  for (int y = 0; y < kGlyphSize; ++y)
    for (int x = 0; x < kGlyphSize; ++x)
      if (shape[static_cast<std::size_t>(y * kGlyphSize + x)] != 0)
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
  return box;
}

// The digit centred in a cell, each font pixel a block of scale x scale; in a cell too small
// for the font even at scale 1, a mark of a third of the cell stands for it.
void draw_digit(Picture& picture, int digit, int x, int y, int cell, Ink ink, Ink shadow) {
  const Shape shape = digit_shape(digit);
  const Box box = ink_box(shape);
  const int width = box.right - box.left + 1, height = box.bottom - box.top + 1;
  // About seven tenths of the cell high, rounded, and never touching its lines.
  const int scale = std::min((cell * 7 + height * 5) / (height * 10), (cell - 2) / height);
  if (scale < 1) {
    const int mark = std::max(1, cell / 3);
    picture.fill(x + (cell - mark) / 2, y + (cell - mark - 1) / 2, mark, mark + 1, ink);
    return;
  }
  const int left = x + (cell - width * scale) / 2, top = y + (cell - height * scale) / 2;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::uint8_t pixel = shape[static_cast<std::size_t>((box.top + row) * kGlyphSize + box.left + column)];
      if (pixel != 0) picture.fill(left + column * scale, top + row * scale, scale, scale, pixel == 1 ? ink : shadow);
    }
  }
}

// >>board

// The board drawn at the picture's size: the shadow one step right and down, the ink square,
// nine paper cells between lines of the same ink, the digits.
void draw_board(Picture& picture) {
  const int size = picture.size;
  const int shadow = std::max(1, size / 40);
  const int line = std::max(1, (size + 24) / 48);
  const int board = size - shadow;
  picture.fill(shadow, shadow, board, board, kInk);
  picture.fill(0, 0, board, board, kInk);
  const int inner = board - 4 * line;
  const auto cell_start = [&](int i) { return line + i * line + inner * i / 3; };
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const int x = cell_start(column), y = cell_start(row);
      const int width = cell_start(column + 1) - line - x, height = cell_start(row + 1) - line - y;
      const int index = row * 3 + column;
      const bool selected = index == kSelectedCell;
      picture.fill(x, y, width, height, selected ? kSelected : kPaper);
      const int digit = kDigits[static_cast<std::size_t>(index)];
      if (digit != 0)
        draw_digit(picture, digit, x, y, std::min(width, height), selected ? kEntered : kGiven,
                   selected ? kEnteredShadow : kGivenShadow);
    }
  }
}

// >>png

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed_from = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32_of(std::span<const std::uint8_t>(out).subspan(typed_from)));
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// The rows, each after its filter byte (0: none), as a zlib stream of stored blocks.
std::vector<std::uint8_t> image_data(const Picture& picture) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < picture.size; ++y) {
    rows.push_back(0);
    const auto row = picture.pixels.begin() + y * picture.size;
    rows.insert(rows.end(), row, row + picture.size);
  }
  std::vector<std::uint8_t> stream{0x78, 0x01};
  constexpr std::size_t kBlock = 65535;
  for (std::size_t at = 0; at < rows.size(); at += kBlock) {
    const std::size_t length = std::min(kBlock, rows.size() - at);
    stream.push_back(at + length == rows.size() ? 1 : 0);
    for (std::uint32_t half : {std::uint32_t(length), std::uint32_t(~length & 0xFFFF)}) {
      stream.push_back(static_cast<std::uint8_t>(half));
      stream.push_back(static_cast<std::uint8_t>(half >> 8));
    }
    stream.insert(stream.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                  rows.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  put_be32(stream, adler32(rows));
  return stream;
}

std::vector<std::uint8_t> png_file(const Picture& picture) {
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_be32(header, static_cast<std::uint32_t>(picture.size));
  put_be32(header, static_cast<std::uint32_t>(picture.size));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter choice, no interlace
  put_chunk(out, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (std::uint32_t colour : picture.palette)
    palette.insert(palette.end(), {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
  put_chunk(out, "PLTE", palette);
  const std::array<std::uint8_t, 1> see_through{0};  // entry 0 has alpha 0, the rest are opaque
  put_chunk(out, "tRNS", see_through);
  put_chunk(out, "IDAT", image_data(picture));
  put_chunk(out, "IEND", {});
  return out;
}

bool write_file(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

constexpr const char* kUsage =
    "usage: desktop_icons <size> <out.png>\n"
    "Writes the game's icon as a PNG of size x size pixels (16 to 512): the window icon's art at\n"
    "32, drawn anew at any other size.\n"
    "Exit status: 0 written, 1 the icon could not be drawn or written, 2 usage.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  char* end = nullptr;
  const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
  if (argc != 3 || *end != '\0' || size < 16 || size > 512) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Picture picture{static_cast<int>(size), std::vector<std::uint8_t>(static_cast<std::size_t>(size * size), kClear), {}};
  if (!take_art_colours(picture) || prepare_game_images() == 0) {
    std::fputs("desktop_icons: the icon art or the font is not what this tool expects\n", stderr);
    return 1;
  }
  if (size == kGameIconSize) {
    copy_art(picture);
  } else {
    draw_board(picture);
  }
  if (!write_file(argv[2], png_file(picture))) {
    std::fprintf(stderr, "desktop_icons: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
