// Packed-image conversion and the blits: the packed format, the round trip with the packer,
// bad packed data, and clipping on every side.
#include <cstring>
#include <string>
#include <vector>

#include "draw/image.h"
#include "draw/packed.h"
#include "draw_fixture.h"
#include "run_image_reader.h"

namespace {

// A hand-made packed image: header, palette, then the given row bytes.
std::vector<std::uint8_t> packed(std::vector<std::uint32_t> palette, int width, int height,
                                 std::uint32_t output_bytes, std::vector<std::uint8_t> rows) {
  // The header holds the three letters, the palette size as one byte and four zero bytes. Then
  // come width and height in two bytes each, the output size in four, and each palette colour in
  // four, all low byte first.
  std::vector<std::uint8_t> bytes{'a', 'g', 'f', static_cast<std::uint8_t>(palette.size()), 0, 0, 0, 0};
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(width), 2);
  put(static_cast<std::uint32_t>(height), 2);
  put(output_bytes, 4);
  for (std::uint32_t colour : palette) put(colour, 4);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

// Drops the last count bytes, to make input that is cut short.
std::vector<std::uint8_t> without_last(std::vector<std::uint8_t> bytes, std::size_t count) {
  return {bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(count)};
}

// Copies the image's words so that whole images compare with one EXPECT_EQ.
std::vector<std::uint32_t> words(const RunImage* image) {
  const auto span = run_image_words(image);
  return {span.begin(), span.end()};
}

}  // namespace

TEST(ConvertPackedImage, ExpandsTheFourPixelRunTwoPixelsIn) {
  const auto bytes = packed({0x000000, 0xFFFF00}, 6, 1, 4 * 11, {1, 2, 4, 0x01, 0x10});
  const RunImage* image = convert_packed_image(bytes);
  ASSERT_NE(image, nullptr);
  // The words are the magic, the output size 44 (4 * 11, matching the word count), width 6 in the
  // upper half and height 1 in the lower, the three leading row values, one colour per pixel, then
  // the end marker. Each byte gives two indices, high nibble first: 0x01 yields 0 then 1, and 0x10
  // yields 1 then 0.
  const std::vector<std::uint32_t> expected{kRunImageMagic, 44, 6u << 16 | 1, 1, 2, 4, 0x000000, 0xFFFF00,
                                            0xFFFF00, 0x000000, kRunImageEndMarker};
  EXPECT_EQ(words(image), expected);
}

TEST(ConvertPackedImage, OddRunEndsWithAWholeByteIndex) {
  // Three pixels in two bytes: indices 1 and 2 as nibbles, then the whole byte 17, which a
  // nibble could never name.
  std::vector<std::uint32_t> palette(18);
  for (std::uint32_t i = 0; i < palette.size(); ++i) palette[i] = 0x010101 * i;
  // The output size is ten words: three header words, the three leading values, three colours and
  // the end marker.
  const auto bytes = packed(palette, 3, 1, 4 * 10, {1, 0, 3, 0x12, 17});
  const RunImage* image = convert_packed_image(bytes);
  ASSERT_NE(image, nullptr);
  const auto w = words(image);
  // Skips the three header words. The whole byte 17 selects 0x010101 * 17 = 0x111111.
  EXPECT_EQ(std::vector<std::uint32_t>(w.begin() + 3, w.end()),
            (std::vector<std::uint32_t>{1, 0, 3, 0x010101, 0x020202, 0x111111, kRunImageEndMarker}));
}

TEST(ConvertPackedImage, RoundTripsWhatThePackerWrote) {
  const ArtPicture pictures[] = {
      art({"0123", "4567", "89ab", "cdef"}),           // solid, every index
      art({"..1..2.", "3......", ".......", "4444444"}),  // gaps, an empty row, single pixels
      art({".12", "345", "6.."}),                      // odd runs at both ends
      pattern(600, 2),                                 // runs and skips longer than a byte
      art({"1" + std::string(300, '.') + "2"}),
      art({}),                                         // nothing at all
  };
  const auto palette = test_palette();
  for (const ArtPicture& picture : pictures) {
    const auto bytes = pack_image_bytes(picture.indices, picture.width, picture.height, palette);
    const RunImage* image = convert_packed_image(bytes);
    ASSERT_NE(image, nullptr) << picture.width << " x " << picture.height;
    EXPECT_EQ(image_width(image), picture.width);
    EXPECT_EQ(image_height(image), picture.height);
    // The packer's own size prediction must equal the converted image's size, at four bytes per
    // word.
    EXPECT_EQ(run_image_words(image).size() * 4, run_image_bytes(picture.indices, picture.width, picture.height));
    std::vector<std::uint32_t> expected;
    for (std::int8_t index : picture.indices)
      expected.push_back(index == kPackedTransparent ? kUntouched : palette[static_cast<std::size_t>(index)]);
    EXPECT_EQ(read_run_image(image, kUntouched), expected) << picture.width << " x " << picture.height;
    EXPECT_EQ(run_image_words(image).back(), kRunImageEndMarker);
  }
}

TEST(ConvertPackedImage, RefusesBadPackedData) {
  const std::vector<std::uint32_t> two{0, 0xFFFFFF};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"shorter than a header", {'a', 'g', 'f', 0, 0, 0}},
      {"palette cut short", without_last(packed(two, 1, 1, 64, {}), 3)},
      {"missing row", packed(two, 2, 2, 64, {1, 0, 2, 0x01})},
      {"run longer than the data", packed(two, 4, 1, 64, {1, 0, 4, 0x01})},
      {"nibble past the palette", packed(two, 2, 1, 64, {1, 0, 2, 0x21})},
      {"odd index past the palette", packed(two, 1, 1, 64, {1, 0, 1, 2})},
      {"output size too small", packed(two, 2, 1, 4 * 8, {1, 0, 2, 0x01})},
      {"output size absurd", packed(two, 1, 1, 0xFFFFFFF0u, {1, 0, 1, 1})},
  };
  // For "output size too small", two pixels need nine words (three header words, three leading
  // values, two colours and the end marker), which is 36 bytes, but only 32 are given. The nibble
  // and odd-index cases both name index 2 in a two-colour palette.
  for (const auto& c : cases) EXPECT_EQ(convert_packed_image(c.bytes), nullptr) << c.what;
}

TEST(ConvertPackedImage, NegativeHeightHasNoRows) {
  // The height would read back as 65535 rows, none of which exist.
  const RunImage* image = convert_packed_image(packed({0}, 4, -1, 16, {}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image_height(image), 0);
  EXPECT_EQ(run_image_words(image)[3], kRunImageEndMarker);
}

// >>draw_image

class DrawImageTest : public FramebufferTest {
 protected:
  // What the frame must look like after drawing picture at (x, y): every picture pixel that
  // falls inside the frame, nothing else.
  std::vector<std::uint32_t> clipped(const ArtPicture& picture, int x, int y) const {
    std::vector<std::uint32_t> expected = frame();
    const auto palette = test_palette();
    for (int py = 0; py < picture.height; ++py) {
      for (int px = 0; px < picture.width; ++px) {
        const int fx = x + px, fy = y + py;
        const std::int8_t index = picture.indices[static_cast<std::size_t>(py * picture.width + px)];
        // Transparent and off-frame pixels keep their current frame value, so the expectation
        // changes only what drawing may change.
        if (index == kPackedTransparent || fx < 0 || fy < 0 || fx >= framebuffer_width || fy >= framebuffer_height)
          continue;
        expected[static_cast<std::size_t>(fy * framebuffer_width + fx)] = palette[static_cast<std::size_t>(index)];
      }
    }
    return expected;
  }
};

TEST_F(DrawImageTest, WritesExactlyThePixelsInsideTheFrame) {
  const ArtPicture glyph = pattern(8, 8);
  const ArtPicture holes = art({"1..2", ".33.", "4..5"});
  const struct {
    int width, height;
    const ArtPicture* picture;
    int x, y;
    const char* what;
  } cases[] = {
      {256, 256, &glyph, 100, 100, "inside"},
      {256, 256, &glyph, 252, 10, "cut at the right: left four columns"},
      {256, 256, &glyph, -4, 10, "cut at the left: right four columns"},
      {256, 256, &glyph, 10, -3, "cut at the top: rows 3 and below"},
      {256, 256, &glyph, 10, 252, "cut at the bottom"},
      {256, 256, &glyph, -5, -5, "top left corner"},
      {256, 256, &glyph, 251, 251, "bottom right corner"},
      {256, 256, &glyph, -8, 10, "just off the left"},
      {256, 256, &glyph, 256, 10, "just off the right"},
      {256, 256, &glyph, 257, 10, "off the right"},
      {256, 256, &glyph, 10, -8, "just off the top"},
      {256, 256, &glyph, 10, 256, "just off the bottom"},
      {256, 256, &glyph, -100000, 2000000, "far away"},
      {256, 256, &holes, 254, 254, "transparent pixels stay untouched"},
      {640, 480, &glyph, 636, 476, "full-screen frame: its own last pixel"},
  };
  // Each case sets its own frame size. The last uses 640 x 480, the whole capacity, where the
  // picture's drawn corner is the frame's final pixel.
  for (const auto& c : cases) {
    // SetUp refills the whole store with kUntouched before use_size, so each case starts clean and
    // any write outside the frame shows.
    SetUp();
    use_size(c.width, c.height);
    const std::vector<std::uint32_t> expected = clipped(*c.picture, c.x, c.y);
    draw_image(convert(*c.picture), c.x, c.y);
    EXPECT_EQ(frame(), expected) << c.what;
    EXPECT_EQ(writes_outside_frame(), 0) << c.what;
  }
}

TEST_F(DrawImageTest, ImageCutAtBothEdgesIsNotDrawn) {
  // A 300-wide picture at x = -10 is cut on the left and past column 255 on the right. Such an
  // image is skipped entirely, leaving every pixel untouched.
  draw_image(convert(pattern(300, 2)), -10, 5);
  EXPECT_EQ(frame(), std::vector<std::uint32_t>(256 * 256, kUntouched));
  EXPECT_EQ(writes_outside_frame(), 0);
}

TEST_F(FramebufferTest, DrawImage2xDoublesAndClipsOnEverySide) {
  const RunImage* image = convert(art({"01", "23"}));
  const auto palette = test_palette();
  draw_image_2x(image, 42, 42);
  // Each picture pixel becomes a 2 x 2 block. Index 0 covers (42..43, 42..43), index 1 starts at x
  // = 44, index 3 covers (44..45, 44..45), and x = 46 lies past the 4-pixel-wide result.
  EXPECT_EQ(at(42, 42), palette[0]);
  EXPECT_EQ(at(43, 43), palette[0]);
  EXPECT_EQ(at(44, 42), palette[1]);
  EXPECT_EQ(at(45, 45), palette[3]);
  EXPECT_EQ(at(46, 42), kUntouched);

  for (const auto& [x, y] : {std::pair{253, 253}, std::pair{-3, -3}, std::pair{255, 0}, std::pair{0, 255}}) {
    SetUp();
    draw_image_2x(image, x, y);
    int written = 0;
    for (std::uint32_t p : frame()) written += p != kUntouched;
    // The doubled image is 4 x 4. Its visible part at (253, 253) is 3 x 3, at (-3, -3) it is 1 x
    // 1, and at (255, 0) it is 1 x 4.
    const int visible_x = std::min(x + 4, 256) - std::max(x, 0), visible_y = std::min(y + 4, 256) - std::max(y, 0);
    EXPECT_EQ(written, visible_x * visible_y) << x << ", " << y;
    EXPECT_EQ(writes_outside_frame(), 0) << x << ", " << y;
  }
}
