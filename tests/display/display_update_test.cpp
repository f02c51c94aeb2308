// Showing frames: row conversion through the pitch, presentation, pacing and the inactive
// full-screen program.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "platform/clock.h"

namespace {

TEST_F(DisplayTest, TheBackgroundReachesTheWindowInTheScreenFormat) {
  const PixelFormat formats[] = {
      {true, 32, 0xFF0000, 0xFF00, 0xFF},
      {true, 24, 0xFF, 0xFF00, 0xFF0000},
      {true, 16, 0xF800, 0x7E0, 0x1F},
  };
  for (const PixelFormat& format : formats) {
    SCOPED_TRACE(format.bits);
    display_reset_for_tests();
    headless_reset();
    headless_set_pixel_format(format);
    // Twelve padding bytes make the pitch differ from width times bytes per pixel, so a converter
    // that stepped rows by the width would misplace every row after the first.
    headless_set_row_padding(12);  // the pitch is not the row size
    ASSERT_EQ(open(), 1);
    fill_background();
    ASSERT_EQ(display_update(framebuffer_pixels), 1);
    const HeadlessFrame& frame = headless_last_frame();
    EXPECT_FALSE(frame.flipped);
    // For 32 bits this is 256 * 4 + 12 = 1036 bytes per row.
    EXPECT_EQ(frame.pitch, 256 * std::int32_t(format.bits / 8) + 12);
    // 16 bits keep the top 5 or 6 bits of each channel.
    const std::uint32_t keep = format.bits == 16 ? 0xF8FCF8 : 0xFFFFFF;
    for (const auto& [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {37, 201}, {255, 255}}) {
      // The checks show that fill_background gives each pixel the value y * 256 + x. For example,
      // (37, 201) holds 51493, masked for 16 bits.
      EXPECT_EQ(headless_frame_pixel(x, y), std::uint32_t(y * 256 + x) & keep) << x << "," << y;
    }
  }
}

TEST_F(DisplayTest, FullScreenFramesAreFlippedAtTheModeSize) {
  display_state.fullScreen = 1;
  ASSERT_EQ(open(), 1);
  fill_background();
  ASSERT_EQ(display_update(framebuffer_pixels), 1);
  const HeadlessFrame& frame = headless_last_frame();
  EXPECT_TRUE(frame.flipped);
  EXPECT_EQ(frame.width, 640);
  // 479 * 640 + 639 = 307199, the last pixel of the 640 x 480 mode frame.
  EXPECT_EQ(headless_frame_pixel(639, 479), std::uint32_t(479 * 640 + 639) & 0xFFFFFF);
}

TEST_F(DisplayTest, FramesEndAtLeastThirteenMillisecondsApart) {
  ASSERT_EQ(open(), 1);
  const std::uint32_t start = platform_tick_count();
  ASSERT_EQ(display_update(framebuffer_pixels), 1);
  // Against the previous frame's end, the 5 ms of composing plus an 8 ms wait makes 13. A 40 ms
  // frame still waits once more, making 41.
  EXPECT_EQ(platform_tick_count() - start, 1u);  // the first frame sleeps only once
  const std::uint32_t first_end = platform_tick_count();
  headless_advance_clock(5);  // the next frame took 5 ms to compose
  ASSERT_EQ(display_update(framebuffer_pixels), 1);
  EXPECT_EQ(platform_tick_count() - first_end, 13u);
  const std::uint32_t second_end = platform_tick_count();
  headless_advance_clock(40);  // a slow frame still sleeps once
  ASSERT_EQ(display_update(framebuffer_pixels), 1);
  EXPECT_EQ(platform_tick_count() - second_end, 41u);
}

TEST_F(DisplayTest, PacingSurvivesTheClockWrapping) {
  ASSERT_EQ(open(), 1);
  // Starting six ticks before the 32-bit clock wraps, the next frame's end crosses zero. Unsigned
  // subtraction still measures 13.
  headless_set_tick_count(0xFFFFFFFA);
  ASSERT_EQ(display_update(framebuffer_pixels), 1);
  const std::uint32_t first_end = platform_tick_count();
  ASSERT_EQ(display_update(framebuffer_pixels), 1);
  EXPECT_EQ(platform_tick_count() - first_end, 13u);
}

TEST_F(DisplayTest, AnInactiveFullScreenProgramNeitherDrawsNorWaits) {
  display_state.fullScreen = 1;
  ASSERT_EQ(open(), 1);
  deliver({EventKind::activate_app, 0});
  headless_clear_presentation_calls();
  const std::uint32_t before = platform_tick_count();
  // After the program is deactivated, the full-screen update returns 1 with no presentation call
  // and no clock advance.
  EXPECT_EQ(display_update(framebuffer_pixels), 1);
  EXPECT_TRUE(headless_presentation_calls().empty());
  EXPECT_EQ(platform_tick_count(), before);

  // The event is only queued, so display_update's own pump must take it in before the flip
  // happens.
  headless_push_event({EventKind::activate_app, 1});
  EXPECT_EQ(display_update(framebuffer_pixels), 1);
  EXPECT_TRUE(called("flip"));
}

TEST_F(DisplayTest, AFailedLockDropsTheFrameUnpaced) {
  ASSERT_EQ(open(), 1);
  // With the lock refused, display_update returns 0, presents nothing and skips the pacing wait.
  headless_refuse(HeadlessRefusal::lock);
  const std::uint32_t before = platform_tick_count();
  EXPECT_EQ(display_update(framebuffer_pixels), 0);
  EXPECT_EQ(headless_frames_presented(), 0);
  EXPECT_EQ(platform_tick_count(), before);
}

TEST_F(DisplayTest, RepaintBlitsTheFrameOntoTheWholeClientArea) {
  ASSERT_EQ(open(), 1);
  // After a 600 x 400 size event, a paint stretches the 256 x 256 frame over the whole client
  // area.
  deliver({EventKind::size, 600, 400});
  headless_clear_presentation_calls();
  deliver({EventKind::paint});
  EXPECT_EQ(headless_presentation_calls(), std::vector<std::string>{"blit 256x256 -> 600x400"});
}

TEST_F(DisplayTest, MessageBoxesAreOwnedByTheWindowAndCaptionedInfoByDefault) {
  // A box shown before any window exists has no owner, and a null caption becomes "info".
  display_message_box("hello", nullptr);
  ASSERT_EQ(open(), 1);
  display_message_box("again", "caption");
  const auto& boxes = headless_message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "info");
  EXPECT_FALSE(boxes[0].owned);
  EXPECT_EQ(boxes[1].text, "again");
  EXPECT_EQ(boxes[1].caption, "caption");
  EXPECT_TRUE(boxes[1].owned);
}

}  // namespace
