// The sprite animation: frame sequence against frame_time, end modes and callbacks.
#include <array>
#include <vector>

#include "draw/animation.h"
#include "draw/frame.h"
#include "draw_fixture.h"

namespace {

// Frame i is a one-pixel image of palette index i, so the drawn colour tells which frame is shown.
// The digit art only names indices 0 to 9, so this is valid for up to ten frames.
std::vector<const RunImage*> frames(int count) {
  std::vector<const RunImage*> images;
  for (int i = 0; i < count; ++i) images.push_back(convert(art({std::string(1, static_cast<char>('0' + i))})));
  return images;
}

int g_ends = 0, g_steps = 0, g_waits = 0;
void count_end(AnimationHandle) { ++g_ends; }
void count_step(AnimationHandle) { ++g_steps; }
void count_wait(AnimationHandle) { ++g_waits; }

class AnimationTest : public FramebufferTest {
 protected:
  void SetUp() override {
    FramebufferTest::SetUp();
    g_ends = g_steps = g_waits = 0;
  }
  void TearDown() override {
    animation_free(&animation_);
    FramebufferTest::TearDown();
  }
  // The frame shown after each of count calls of animation_draw, 13 ms apart from start.
  std::vector<int> shown(std::uint32_t start, int count) {
    std::vector<int> sequence;
    for (int i = 0; i < count; ++i) {
      frame_time = start + 13u * static_cast<std::uint32_t>(i);
      animation_draw(&animation_, 5, 5, 0);
      // Palette entry i minus entry 0 is 0x101001 * i, so the division gives the frame index. For
      // frame 3, 0x303003 / 0x101001 = 3.
      sequence.push_back(static_cast<int>(at(5, 5) - test_palette()[0]) / 0x101001);
    }
    return sequence;
  }

  Animation* animation_ = nullptr;
};

}  // namespace

TEST_F(AnimationTest, NineFramesAt45MsDrawnEvery13Ms) {
  const auto images = frames(9);
  // The clock also starts past 2^31 ms, where a signed comparison would stall the cursor.
  for (const std::uint32_t start : {1000u, 0x80000100u, 0xFFFFFF00u}) {
    animation_ = animation_new(images, 45, kAnimationWrap, nullptr, nullptr, nullptr);
    ASSERT_NE(animation_, nullptr);
    std::vector<int> expected;
    // One new frame comes every four calls, since 52 ms is the first multiple of 13 beyond 45. The
    // first call already shows frame 1, and step 9 wraps to frame 0.
    for (int step = 1; step <= 12; ++step)
      for (int call = 0; call < 4; ++call) expected.push_back(step % 9);
    EXPECT_EQ(shown(start, 48), expected) << "clock from " << start;
    animation_free(&animation_);
  }
}

TEST_F(AnimationTest, HoldModeStaysOnTheLastFrameAndCallsOnEnd) {
  const auto images = frames(3);
  animation_ = animation_new(images, 45, kAnimationHold, count_end, count_step, count_wait);
  ASSERT_NE(animation_, nullptr);
  // Each advance comes 46 ms after the last, just over the 45 ms interval, so each one is due.
  for (int i = 1; i <= 6; ++i) {
    frame_time = 1000u + 46u * static_cast<std::uint32_t>(i);
    EXPECT_EQ(animation_advance(&animation_), 1);
    EXPECT_EQ(animation_frame(&animation_), std::min(i, 2));
  }
  EXPECT_EQ(g_steps, 2);  // to frames 1 and 2
  EXPECT_EQ(g_ends, 4);   // each step from the last frame on
  // A second call at the same frame_time moves nothing, returns 0 and calls the wait hook.
  EXPECT_EQ(animation_advance(&animation_), 0);
  EXPECT_EQ(g_waits, 1);
}

TEST_F(AnimationTest, HiddenAdvancesWithoutDrawing) {
  const auto images = frames(2);
  animation_ = animation_new(images, 0, kAnimationWrap, nullptr, nullptr, nullptr);
  frame_time = 10;
  // With interval 0 and the hidden flag set, the frame still advances to 1, but no pixel is
  // written.
  animation_draw(&animation_, 5, 5, 1);
  EXPECT_EQ(animation_frame(&animation_), 1);
  EXPECT_EQ(at(5, 5), kUntouched);
}

TEST(Animation, RefusesWhatItCannotPlay) {
  const auto images = frames(2);
  EXPECT_EQ(animation_new({}, 45, kAnimationWrap, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(animation_new(images, -1, kAnimationWrap, nullptr, nullptr, nullptr), nullptr);
  // An end mode of 2 is refused, just like an empty frame list or a negative interval.
  EXPECT_EQ(animation_new(images, 45, 2, nullptr, nullptr, nullptr), nullptr);
  animation_draw(nullptr, 0, 0, 0);  // no record: nothing happens
  Animation* none = nullptr;
  EXPECT_EQ(animation_advance(&none), 0);
}
