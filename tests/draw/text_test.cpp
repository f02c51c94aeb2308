// Text: layout of draw_text, centring of print_text, and the bounded shared text buffer.
#include <string>
#include <vector>

#include "draw/text.h"
#include "draw_fixture.h"

namespace {

// The colour that a glyph of the test font fills its whole 8 x 8 square with.
std::uint32_t glyph_colour(char c) { return 0x100000u + static_cast<unsigned char>(c); }

// A font whose glyphs are solid squares, each in its own colour, so that a pixel tells which
// character was drawn there.
const Font& square_font() {
  static const Font font = [] {
    Font f{};
    const std::vector<std::int8_t> solid(64, 0);
    for (int i = 0; i < kFontGlyphCount; ++i) {
      const std::uint32_t palette[] = {glyph_colour(static_cast<char>(kFontFirstCharacter + i))};
      f[static_cast<std::size_t>(i)] = convert_packed_image(pack_image_bytes(solid, 8, 8, palette));
    }
    return f;
  }();
  return font;
}

class TextTest : public FramebufferTest {
 protected:
  void SetUp() override {
    FramebufferTest::SetUp();
    set_font(&square_font());
  }
  void TearDown() override {
    set_font(nullptr);
    FramebufferTest::TearDown();
  }

  // The characters drawn along row y, one per 8-pixel cell from x = start ('_' for a cell
  // left untouched).
  std::string row_text(int start, int y, int cells) const {
    std::string text;
    for (int i = 0; i < cells; ++i) {
      const std::uint32_t p = at(start + 8 * i, y);
      text += p == kUntouched ? '_' : static_cast<char>(p - 0x100000u);
    }
    return text;
  }
};

}  // namespace

TEST_F(TextTest, CentresTheLoadingTextInTheFrame) {
  print_text(-1, -1, ".. loading ..");
  // (256 - 13 x 8) >> 1 = 76 across, (256 - 8) >> 1 = 124 down.
  EXPECT_EQ(row_text(76, 124, 13), ".. loading ..");  // inner spaces are drawn
  EXPECT_EQ(at(75, 124), kUntouched);
  EXPECT_EQ(at(76, 123), kUntouched);
  EXPECT_EQ(at(76 + 13 * 8 - 1, 131), glyph_colour('.'));
}

TEST_F(TextTest, CentringCountsTrailingSpacesThatAreNotDrawn) {
  print_text(-1, 8, "%d%d%d      ", 4, 5, 6);
  EXPECT_EQ(row_text(92, 8, 9), "456______");  // x = (256 - 72) >> 1 = 92
  print_text(-1, 30, "     ");
  EXPECT_EQ(row_text(0, 30, 32), std::string(32, '_'));
}

TEST_F(TextTest, DrawTextLayout) {
  const struct {
    const char* text;
    int x;
    bool align_right;
    int maximum;
    int first;
    const char* expected;  // cells from x = 0 on the text's row
  } cases[] = {
      {"abc", 16, false, 0, 32, "__abc___"},
      {"abc", 40, true, 0, 32, "__abc___"},    // ends at x
      {"abcdef", 8, false, 3, 32, "_abc____"}, // cut to three characters
      {"abc{z", 0, false, 0, 32, "abc_z___"},  // '{' is past 'z': it only takes its place
      {"xyzab", -17, false, 0, 32, "zab_____"},  // characters left of the frame are skipped
      {"\x80\xff!", 0, false, 0, 32, "__!_____"},  // negative codes take their place
      {"!0A", 0, false, 0, 48, "_ 1_____"},  // first 48: '0' draws glyph 0, 'A' glyph 17
      {"Az", 0, false, 0, 0, "a_______"},    // glyph 122 does not exist
      {"ab   ", 40, true, 0, 32, "___ab___"},  // trailing spaces are not counted
  };
  for (const auto& c : cases) {
    SetUp();
    draw_text(c.text, c.x, 50, c.align_right, &square_font(), c.first, c.maximum);
    std::string expected = c.expected;
    EXPECT_EQ(row_text(0, 50, 8), expected) << c.text;
  }
}

TEST_F(TextTest, FormattingIsBoundedByTheSharedBuffer) {
  const std::string long_text(300, 'x');
  print_text(0, 0, "%s!", long_text.c_str());
  const auto buffer = text_buffer();
  EXPECT_EQ(std::string(buffer.data()), std::string(255, 'x'));
  EXPECT_EQ(row_text(0, 0, 32), std::string(32, 'x')) << "drawn up to the frame's edge";

  char small[6];
  EXPECT_EQ(format_text(small, "%d-%s", 12345, "abc"), 5u);
  EXPECT_STREQ(small, "12345");
  EXPECT_EQ(format_text(std::span<char>{}, "%d", 1), 0u);
  EXPECT_EQ(format_text(small, nullptr), 0u);
  EXPECT_STREQ(small, "");
}

TEST_F(TextTest, WithoutAFontNothingIsDrawnOrFormatted) {
  format_text(text_buffer(), "before");
  set_font(nullptr);
  print_text(-1, -1, "after");
  EXPECT_STREQ(text_buffer().data(), "before");
  EXPECT_EQ(writes_outside_frame(), 0);
  EXPECT_EQ(frame(), std::vector<std::uint32_t>(256 * 256, kUntouched));
  draw_text(nullptr, 0, 0, false, &square_font(), 32, 0);
  draw_text("abc", 0, 0, false, nullptr, 32, 0);
  EXPECT_EQ(frame(), std::vector<std::uint32_t>(256 * 256, kUntouched));
}
