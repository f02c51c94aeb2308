// The packer: turns a picture given as palette indices into a packed image, the compact
// format that convert_packed_image (draw/image.h) reads.
//
// Packed image layout (little-endian): "agf", N colours (1 byte), the record's length (4),
// width (2, signed), height (2, signed), the run image's size in bytes (4), N palette
// colours 0x00RRGGBB (4 each), then height rows: R, then R runs of { skip, L, the L pixels:
// two palette indices to a byte, high nibble first, and an odd last pixel as a whole byte }.
//
// Everything here is constexpr, so the game's pictures are packed while the program is
// compiled: game/pictures.cpp turns its ASCII art into index grids and packs them into
// arrays of bytes in the program's data. Tests pack pictures of their own at run time with
// pack_image_bytes. Limits: width and height 0 .. 32767, at most 16 colours and 255 runs a row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

inline constexpr std::int8_t kPackedTransparent = -1;

// Where the packer puts its bytes: counts them, and stores them when out is not null.
struct PackedWriter {
  std::uint8_t* out = nullptr;
  std::size_t size = 0;

  constexpr void byte(unsigned value) {
    if (out != nullptr) out[size] = static_cast<std::uint8_t>(value);
    ++size;
  }
  constexpr void word(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) byte((value >> shift) & 0xFF);
  }
  constexpr void half(int value) { byte(value & 0xFF), byte((value >> 8) & 0xFF); }
};

// The runs of one row as the format stores them: calls run(skip, start, length) for every
// stretch of opaque pixels, split so that skip and length fit a byte (a skip of more than
// 255 pixels takes empty runs).
template <class Run>
constexpr void for_each_opaque_run(std::span<const std::int8_t> row, Run&& run) {
  std::size_t x = 0, previous_end = 0;
  while (x < row.size()) {
    if (row[x] == kPackedTransparent) {
      ++x;
      continue;
    }
    std::size_t end = x;
    while (end < row.size() && row[end] != kPackedTransparent) ++end;
    std::size_t skip = x - previous_end;
    for (; skip > 255; skip -= 255) run(std::size_t{255}, x, std::size_t{0});
    for (std::size_t start = x; start < end; start += 255, skip = 0)
      run(skip, start, end - start < 255 ? end - start : std::size_t{255});
    previous_end = x = end;
  }
}

// The size in bytes of the run image that convert_packed_image makes of this picture.
constexpr std::size_t run_image_bytes(std::span<const std::int8_t> pixels, int width, int height) {
  std::size_t words = 3 + 1;
  for (int y = 0; y < height; ++y) {
    words += 1;
    for_each_opaque_run(pixels.subspan(static_cast<std::size_t>(y * width), static_cast<std::size_t>(width)),
                        [&](std::size_t, std::size_t, std::size_t length) { words += 2 + length; });
  }
  return words * 4;
}

// Writes the packed image of pixels (width x height palette indices, row-major,
// kPackedTransparent for gaps) with the given palette; returns its size in bytes.
constexpr std::size_t write_packed_image(std::span<const std::int8_t> pixels, int width, int height,
                                         std::span<const std::uint32_t> palette, std::uint8_t* out) {
  if (width < 0 || width > 32767 || height < 0 || height > 32767 || palette.size() > 16 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("picture too large for the packed format");
  for (std::int8_t index : pixels)
    if (index != kPackedTransparent && (index < 0 || static_cast<std::size_t>(index) >= palette.size()))
      throw std::invalid_argument("palette index past the palette");

  // The record's length goes in its header, so the first pass only counts.
  std::size_t total = 0;
  if (out != nullptr) total = write_packed_image(pixels, width, height, palette, nullptr);
  PackedWriter w{out, 0};
  w.byte('a'), w.byte('g'), w.byte('f'), w.byte(static_cast<unsigned>(palette.size()));
  w.word(static_cast<std::uint32_t>(total));
  w.half(width), w.half(height);
  w.word(static_cast<std::uint32_t>(run_image_bytes(pixels, width, height)));
  for (std::uint32_t colour : palette) w.word(colour);
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.subspan(static_cast<std::size_t>(y * width), static_cast<std::size_t>(width));
    unsigned runs = 0;
    for_each_opaque_run(row, [&](std::size_t, std::size_t, std::size_t) { ++runs; });
    if (runs > 255) throw std::invalid_argument("row with more runs than the format holds");
    w.byte(runs);
    for_each_opaque_run(row, [&](std::size_t skip, std::size_t start, std::size_t length) {
      w.byte(static_cast<unsigned>(skip));
      w.byte(static_cast<unsigned>(length));
      for (std::size_t i = 0; i + 1 < length; i += 2)
        w.byte(static_cast<unsigned>(row[start + i]) << 4 | static_cast<unsigned>(row[start + i + 1]));
      if (length % 2 != 0) w.byte(static_cast<unsigned>(row[start + length - 1]));
    });
  }
  return w.size;
}

constexpr std::size_t packed_image_bytes(std::span<const std::int8_t> pixels, int width, int height,
                                         std::span<const std::uint32_t> palette) {
  return write_packed_image(pixels, width, height, palette, nullptr);
}

// At compile time: Size must be packed_image_bytes of the same picture.
template <std::size_t Size>
constexpr std::array<std::uint8_t, Size> pack_image(std::span<const std::int8_t> pixels, int width,
                                                    int height, std::span<const std::uint32_t> palette) {
  std::array<std::uint8_t, Size> bytes{};
  if (write_packed_image(pixels, width, height, palette, bytes.data()) != Size)
    throw std::logic_error("packed size mismatch");
  return bytes;
}

// At run time, for tests and tools.
inline std::vector<std::uint8_t> pack_image_bytes(std::span<const std::int8_t> pixels, int width, int height,
                                                  std::span<const std::uint32_t> palette) {
  std::vector<std::uint8_t> bytes(packed_image_bytes(pixels, width, height, palette));
  write_packed_image(pixels, width, height, palette, bytes.data());
  return bytes;
}
