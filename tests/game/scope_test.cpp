// The audio scope against synthetic blocks: bar lengths and colours, the rows it covers, and
// the sampling step when the framebuffer changes size or the block its length.
#include <vector>

#include "tests/game/frame_fixture.h"

namespace {

// A block of frames whose right sample has the given high byte (left samples are noise that
// the scope must ignore).
std::vector<std::int16_t> block_of(int frames, std::uint8_t high_byte) {
  std::vector<std::int16_t> block;
  for (int f = 0; f < frames; ++f) {
    block.push_back(static_cast<std::int16_t>(0x7F00 - f));
    block.push_back(static_cast<std::int16_t>(high_byte << 8 | 0x3C));
  }
  return block;
}

struct BarCase {
  std::uint8_t highByte;
  int firstX, lastX;  // lastX < firstX: no bar
};

TEST_F(FrameTest, ScopeBarLengthsAndColours) {
  const BarCase cases[] = {
      {0x40, 26, 41}, {0xC0, 10, 26}, {0x7F, 26, 56}, {0x80, 1, 26},
      {0xFF, 26, 26}, {0x01, 0, -1},  {0x00, 0, -1},
  };
  for (const auto& c : cases) {
    fill_background();
    const auto block = block_of(884, c.highByte);
    draw_scope(block);
    for (int y : {29, 30, 137, 245, 246}) {
      const bool scope_row = y >= 30 && y <= 245;
      for (int x = 0; x < 256; ++x) {
        const bool in_bar = scope_row && x >= c.firstX && x <= c.lastX;
        const int k = x >= 26 ? x - 26 : 26 - x;
        const std::uint32_t want = in_bar ? game_state.scopePalette[64 + 4 * k] : background(x, y);
        ASSERT_EQ(pixel(x, y), want) << "byte " << int(c.highByte) << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(FrameTest, ScopePaletteRampsRedUpToFull) {
  EXPECT_EQ(game_state.scopePalette[0], 0x6B2BC6u);
  EXPECT_EQ(game_state.scopePalette[64], 0xAB2BC6u);  // the centre column: red 171
  EXPECT_EQ(game_state.scopePalette[147], 0xFE2BC6u);
  EXPECT_EQ(game_state.scopePalette[148], 0xFF2BC6u);
  EXPECT_EQ(game_state.scopePalette[1023], 0xFF2BC6u);
}

// The first half of the block's frames point right, the second half left.
std::vector<std::int16_t> half_and_half(int frames) {
  auto block = block_of(frames, 0x40);
  for (int f = frames / 2; f < frames; ++f) block[static_cast<std::size_t>(f * 2 + 1)] = static_cast<std::int16_t>(0xC000);
  return block;
}

bool points_right(const FrameTest& t, int y) { return t.pixel(41, y) != t.background(41, y); }
bool points_left(const FrameTest& t, int y) { return t.pixel(10, y) != t.background(10, y); }

TEST_F(FrameTest, ScopeStepFollowsTheFramebufferSize) {
  const auto block = half_and_half(884);
  // 256 high: 216 rows over 884 frames, step 268212; row 108 reads frame 441, row 109 frame 446.
  fill_background();
  draw_scope(block);
  EXPECT_TRUE(points_right(*this, 30 + 108));
  EXPECT_TRUE(points_left(*this, 30 + 109));
  EXPECT_TRUE(points_left(*this, 245));

  // 480 high: 440 rows, step 131667; row 220 reads frame 441, row 221 frame 444.
  set_size(640, 480);
  fill_background();
  draw_scope(block);
  EXPECT_TRUE(points_right(*this, 30 + 220));
  EXPECT_TRUE(points_left(*this, 30 + 221));
  EXPECT_TRUE(points_left(*this, 469));
  EXPECT_FALSE(points_left(*this, 470) || points_right(*this, 470));
  EXPECT_FALSE(points_left(*this, 29) || points_right(*this, 29));
}

TEST_F(FrameTest, ScopeStaysInsideAShorterBlock) {
  fill_background();
  draw_scope(half_and_half(884));
  // A later, shorter block: its own halves, not a read past its end.
  const auto shorter = half_and_half(100);
  fill_background();
  draw_scope(shorter);
  EXPECT_TRUE(points_right(*this, 30));
  EXPECT_TRUE(points_left(*this, 245));
  for (int y = 30; y <= 245; ++y) ASSERT_TRUE(points_right(*this, y) != points_left(*this, y)) << y;
}

TEST_F(FrameTest, ScopeIgnoresEmptyAndOddBlocks) {
  fill_background();
  draw_scope({});
  const std::int16_t single[] = {0x1234};  // half a frame
  draw_scope(single);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(pixel(x, y), background(x, y));
}

}  // namespace
