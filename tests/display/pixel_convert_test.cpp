// The eight row converters and the format table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display/pixel_convert.h"

namespace {

struct FormatCase {
  const char* name;
  std::uint32_t bits, red, green, blue;
  PixelConverter expected;
  std::vector<std::uint8_t> bytesOfFf8040;  // what 0x??FF8040 becomes, in memory order
  // A colour with bits set low in every channel, where 0xFF8040 has mostly zeros: a wrong
  // mask or shift in a narrowing converter shows here.
  std::vector<std::uint8_t> bytesOfC3A55A;
};

const std::vector<FormatCase> kFormats = {
    {"copy32", 32, 0xFF0000, 0xFF00, 0xFF, convert_copy32, {0x40, 0x80, 0xFF, 0x00}, {0x5A, 0xA5, 0xC3, 0x00}},
    {"swap32", 32, 0xFF, 0xFF00, 0xFF0000, convert_swap32, {0xFF, 0x80, 0x40, 0x00}, {0xC3, 0xA5, 0x5A, 0x00}},
    {"rgb24", 24, 0xFF0000, 0xFF00, 0xFF, convert_rgb24, {0x40, 0x80, 0xFF}, {0x5A, 0xA5, 0xC3}},
    {"bgr24", 24, 0xFF, 0xFF00, 0xFF0000, convert_bgr24, {0xFF, 0x80, 0x40}, {0xC3, 0xA5, 0x5A}},
    {"rgb565", 16, 0xF800, 0x7E0, 0x1F, convert_rgb565, {0x08, 0xFC}, {0x2B, 0xC5}},
    {"bgr565", 16, 0x1F, 0x7E0, 0xF800, convert_bgr565, {0x1F, 0x44}, {0x38, 0x5D}},
    {"rgb555", 16, 0x7C00, 0x3E0, 0x1F, convert_rgb555, {0x08, 0x7E}, {0x8B, 0x62}},
    {"bgr555", 16, 0x1F, 0x3E0, 0x7C00, convert_bgr555, {0x1F, 0x22}, {0x98, 0x2E}},
};

TEST(PixelConvert, EachFormatGetsItsConverterAndPacksThePixel) {
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    const PixelConverter converter = choose_pixel_converter(format.bits, format.red, format.green, format.blue);
    ASSERT_EQ(converter, format.expected);
    const std::size_t size = format.bytesOfFf8040.size();
    const std::pair<std::uint32_t, const std::vector<std::uint8_t>*> pixels[] = {
        {0x00FF8040, &format.bytesOfFf8040}, {0x00C3A55A, &format.bytesOfC3A55A}};
    for (const auto& [pixel, bytes] : pixels) {
      // Plus a guard byte: exactly one pixel's bytes are written.
      std::vector<std::uint8_t> out(size + 1, 0xEE);
      converter(&pixel, out.data(), 1);
      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + long(size)), *bytes) << std::hex << pixel;
      EXPECT_EQ(out[size], 0xEE);
    }
  }
}

TEST(PixelConvert, OnlyTheCopyKeepsTheTopByte) {
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    std::vector<std::uint8_t> out(4, 0);
    const std::uint32_t pixel = 0xAB000000;
    format.expected(&pixel, out.data(), 1);
    const bool kept = format.expected == convert_copy32;
    EXPECT_EQ(out[format.bytesOfFf8040.size() - 1], kept ? 0xAB : 0x00);
  }
}

// A row converts pixel by pixel: every output pixel comes from its own source pixel, packed
// tightly, and a count of 0 writes nothing.
TEST(PixelConvert, RowsMatchPixelByPixelConversion) {
  std::array<std::uint32_t, 37> row{};
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint32_t>(i * 0x0709F3 + 0x123456) & 0xFFFFFF;
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::size_t size = format.bytesOfFf8040.size();
    std::vector<std::uint8_t> whole(row.size() * size + 1, 0xEE);
    format.expected(row.data(), whole.data(), static_cast<std::int32_t>(row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) {
      std::vector<std::uint8_t> one(size, 0);
      format.expected(&row[i], one.data(), 1);
      ASSERT_TRUE(std::equal(one.begin(), one.end(), whole.begin() + long(i * size))) << "pixel " << i;
    }
    EXPECT_EQ(whole.back(), 0xEE);

    std::uint8_t untouched = 0xEE;
    format.expected(row.data(), &untouched, 0);
    EXPECT_EQ(untouched, 0xEE);
  }
}

TEST(PixelConvert, UnknownFormatsHaveNoConverter) {
  struct Unknown {
    std::uint32_t bits, red, green, blue;
  };
  const std::array<Unknown, 6> unknown{{
      {32, 0xFF000000, 0xFF0000, 0xFF00},  // alpha-first 32-bit
      {8, 0, 0, 0},                        // palette
      {15, 0x7C00, 0x3E0, 0x1F},           // 5-5-5 only counts as 16 bits
      {16, 0xF00, 0xF0, 0xF},              // 4-4-4
      {24, 0xF800, 0x7E0, 0x1F},
      {16, 0xFF0000, 0xFF00, 0xFF},
  }};
  for (const Unknown& u : unknown) EXPECT_EQ(choose_pixel_converter(u.bits, u.red, u.green, u.blue), nullptr);
}

}  // namespace
