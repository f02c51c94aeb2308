// The loading frame on the headless display, and the game's pictures as the board uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "display/display.h"
#include "display/internal.h"
#include "draw/frame.h"
#include "draw/run_image_reader.h"  // tests/draw/
#include "draw/text.h"
#include "game/loading_frame.h"
#include "game/pictures.h"
#include "platform/headless/headless.h"

namespace {

// Marker colour that read_run_image puts wherever an image is see-through, so opaque pixels can be
// told from the rest.
constexpr std::uint32_t kSeeThrough = 0xDEADBEEF;

std::vector<std::uint32_t> decode(const RunImage* image) { return read_run_image(image, kSeeThrough); }

// The set of opaque colours an image uses; an image with no opaque pixels gives an empty set.
std::set<std::uint32_t> colours_of(const RunImage* image) {
  std::set<std::uint32_t> colours;
  for (std::uint32_t c : decode(image))
    if (c != kSeeThrough) colours.insert(c);
  return colours;
}

}  // namespace

TEST(LoadingFrame, ShowsTheLoadingTextCentredInFont0) {
  display_reset_for_tests();
  headless_reset();
  // The display draws into this static array; the size is set and the geometry refreshed before
  // display_open, so the frame is 256 x 256.
  static std::array<std::uint32_t, kFramebufferCapacityPixels> pixels{};
  framebuffer_pixels = pixels.data();
  framebuffer_width = framebuffer_height = 256;
  refresh_framebuffer_geometry();
  ASSERT_EQ(display_open("[Quorrbal]", &framebuffer_width, &framebuffer_height), 1);
  ASSERT_EQ(prepare_game_images(), 1);
  ASSERT_EQ(get_font(), &game_pictures().fonts[0]);

  const int before = headless_frames_presented();
  show_loading_frame();
  EXPECT_EQ(headless_frames_presented(), before + 1);

  // ".. loading .." is 13 glyphs of 8 x 8 at (76, 124): each glyph's opaque pixels in its own
  // colours, the background everywhere else.
  const char* text = ".. loading ..";
  std::vector<std::uint32_t> expected(256 * 256);
  // Each background pixel is expected to hold its own index, y * 256 + x, so any glyph pixel drawn
  // in the wrong place shows up as a mismatch.
  for (std::uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
  // The 13 glyphs span 104 pixels, so (256 - 104) / 2 = 76 is the left edge and (256 - 8) / 2 =
  // 124 the top row.
  for (int c = 0; c < 13; ++c) {
    // Fonts start at the space, so '.' (46) reads glyph 14 and 'l' (108) reads glyph 76.
    const auto glyph = decode(game_pictures().fonts[0][static_cast<std::size_t>(text[c] - 32)]);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (glyph[static_cast<std::size_t>(y * 8 + x)] != kSeeThrough)
          expected[static_cast<std::size_t>((124 + y) * 256 + 76 + 8 * c + x)] = glyph[static_cast<std::size_t>(y * 8 + x)];
  }
  int mismatches = 0, white = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t shown = headless_frame_pixel(x, y);
      mismatches += shown != expected[static_cast<std::size_t>(y * 256 + x)];
      white += shown == 0xFFFFFF;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Without this, a frame with no text at all could still match if the glyphs had no opaque
  // pixels.
  EXPECT_GT(white, 60) << "the text is there, in white";
  // Clears the display and headless state so later tests start from nothing.
  display_reset_for_tests();
  headless_reset();
}

TEST(GamePictures, HaveTheSizesAndColoursTheBoardExpects) {
  ASSERT_EQ(prepare_game_images(), 1);
  const std::array<std::set<std::uint32_t>, kGameFontCount> font_colours{
      std::set<std::uint32_t>{0x000000, 0xFFFFFF}, {0x000000, 0xFFFF00}, {0x21714E, 0x75F9D8}};
  for (int f = 0; f < kGameFontCount; ++f) {
    std::set<std::vector<std::uint32_t>> shapes;
    for (int g = 0; g < kFontGlyphCount; ++g) {
      const RunImage* glyph = game_pictures().fonts[static_cast<std::size_t>(f)][static_cast<std::size_t>(g)];
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(image_width(glyph), 8);
      EXPECT_EQ(image_height(glyph), 8);
      // The space has no opaque pixels, so it is left out of both checks; that is why the shape
      // count expected below is kFontGlyphCount - 1.
      if (g == 0) continue;  // the space is empty
      EXPECT_EQ(colours_of(glyph), font_colours[static_cast<std::size_t>(f)]) << "font " << f << " glyph " << g;
      shapes.insert(decode(glyph));
    }
    EXPECT_EQ(shapes.size(), static_cast<std::size_t>(kFontGlyphCount - 1)) << "every character looks different";
  }
  std::set<std::vector<std::uint32_t>> frames;
  for (const RunImage* frame : game_pictures().cursorFrames) {
    EXPECT_EQ(image_width(frame), 17);
    EXPECT_EQ(image_height(frame), 17);
    EXPECT_EQ(colours_of(frame), (std::set<std::uint32_t>{0x8080FF, 0xFFFF80}));
    frames.insert(decode(frame));
  }
  EXPECT_EQ(frames.size(), 9u) << "every cursor frame differs";
  EXPECT_EQ(image_width(game_pictures().newPuzzleButton), 15);
  EXPECT_EQ(image_height(game_pictures().newPuzzleButton), 13);
  EXPECT_EQ(colours_of(game_pictures().newPuzzleButton), std::set<std::uint32_t>{0xFC7F00});
  const auto icon = window_icon_pixels();
  // The window icon must contain exactly two pixels equal to the transparent key.
  EXPECT_EQ(std::count(icon.begin(), icon.end(), kWindowIconTransparentKey), 1 + 1) << "only two see-through corners";
}
