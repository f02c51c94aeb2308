// The eight row converters and the table that picks one for a screen format.
// Pure functions over the caller's buffers; any thread.
#include "display/pixel_convert.h"

#include <array>
#include <bit>
#include <type_traits>
#include <cstring>

namespace {

// Stores the low kBytes of value little-endian at an address of any alignment.
template <int kBytes>
void store_little_endian(std::uint8_t* destination, std::uint32_t value) {
  // Little-endian hosts store 2- and 4-byte values with one memcpy, which also copes with
  // destinations at any alignment; 3-byte pixels and big-endian hosts write byte by byte instead.
  if constexpr (std::endian::native == std::endian::little && kBytes != 3) {
    const auto narrow = static_cast<std::conditional_t<kBytes == 2, std::uint16_t, std::uint32_t>>(value);
    std::memcpy(destination, &narrow, kBytes);
  } else {
    // Lowest byte first: 0x123456 with kBytes 3 writes 0x56, 0x34, 0x12.
    for (int byte = 0; byte < kBytes; ++byte) destination[byte] = static_cast<std::uint8_t>(value >> (8 * byte));
  }
}

// Each converter is this loop with its own pixel formula.
template <int kBytes, std::uint32_t (*Pack)(std::uint32_t)>
void convert_row(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count) {
  // A count of zero or less writes nothing.
  for (std::int32_t i = 0; i < count; ++i) {
    store_little_endian<kBytes>(destination, Pack(source[i]));
    destination += kBytes;
  }
}

// Exchanges the red and blue bytes and drops bits 24 to 31: 0x00112233 becomes 0x00332211.
constexpr std::uint32_t swap32(std::uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }
constexpr std::uint32_t rgb24(std::uint32_t p) { return p & 0xFFFFFF; }
constexpr std::uint32_t bgr24(std::uint32_t p) { return swap32(p); }
// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 becomes 0xF800 | 0x400 | 0x08 =
// 0xFC08.
constexpr std::uint32_t rgb565(std::uint32_t p) {
  return ((p & 0xF80000) >> 8) | ((p & 0xFC00) >> 5) | ((p & 0xF8) >> 3);
}
// The same widths as rgb565, with red in the low five bits and blue in the high five.
constexpr std::uint32_t bgr565(std::uint32_t p) {
  return ((p & 0xF80000) >> 19) | ((p & 0xFC00) >> 5) | ((p & 0xF8) << 8);
}
// Five bits per channel at bits 10, 5 and 0; bit 15 stays clear.
constexpr std::uint32_t rgb555(std::uint32_t p) {
  return ((p & 0xF80000) >> 9) | ((p & 0xF800) >> 6) | ((p & 0xF8) >> 3);
}
constexpr std::uint32_t bgr555(std::uint32_t p) {
  return ((p & 0xF80000) >> 19) | ((p & 0xF800) >> 6) | ((p & 0xF8) << 7);
}

struct ConverterRow {
  std::uint32_t bits, red, green, blue;
  PixelConverter converter;
};

// Each row's masks give where its formula puts the channels, so a match means the converter writes
// exactly that layout.
constexpr std::array<ConverterRow, 8> kConverters{{
    {32, 0xFF0000, 0xFF00, 0xFF, convert_copy32},
    {32, 0xFF, 0xFF00, 0xFF0000, convert_swap32},
    {24, 0xFF0000, 0xFF00, 0xFF, convert_rgb24},
    {24, 0xFF, 0xFF00, 0xFF0000, convert_bgr24},
    {16, 0xF800, 0x7E0, 0x1F, convert_rgb565},
    {16, 0x1F, 0x7E0, 0xF800, convert_bgr565},
    {16, 0x7C00, 0x3E0, 0x1F, convert_rgb555},
    {16, 0x1F, 0x3E0, 0x7C00, convert_bgr555},
}};

}  // namespace

PixelConverter choose_pixel_converter(std::uint32_t bits, std::uint32_t red_mask, std::uint32_t green_mask,
                                      std::uint32_t blue_mask) {
  // The first exact match wins; no two rows share all four values, so the order of the table does
  // not change the result.
  for (const ConverterRow& row : kConverters) {
    if (row.bits == bits && row.red == red_mask && row.green == green_mask && row.blue == blue_mask) {
      return row.converter;
    }
  }
  // Any other format, such as 8 bits per pixel or 32 bits with other masks, gets no converter.
  return nullptr;
}

void convert_copy32(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count) {
  // The source already has this layout, so rows are copied whole; the guard keeps a negative count
  // from becoming a huge size.
  if (count > 0) std::memcpy(destination, source, static_cast<std::size_t>(count) * 4);
}

// Each wrapper fixes the bytes per pixel and the formula that convert_row applies.
void convert_swap32(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<4, swap32>(s, d, n); }
void convert_rgb24(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<3, rgb24>(s, d, n); }
void convert_bgr24(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<3, bgr24>(s, d, n); }
void convert_rgb565(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<2, rgb565>(s, d, n); }
void convert_bgr565(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<2, bgr565>(s, d, n); }
void convert_rgb555(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<2, rgb555>(s, d, n); }
void convert_bgr555(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) { convert_row<2, bgr555>(s, d, n); }
