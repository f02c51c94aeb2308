// Lines and the dashed outline: which pixels, which colours, and nothing outside the frame.
#include <algorithm>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "draw/line.h"
#include "draw_fixture.h"

namespace {

using Pixels = std::map<std::pair<int, int>, std::uint32_t>;

// A colour run whose colour k is k + 1 (so no colour equals kUntouched).
std::vector<std::uint32_t> counting_run(std::size_t size) {
  std::vector<std::uint32_t> run(size);
  std::iota(run.begin(), run.end(), 1u);
  return run;
}

class LineTest : public FramebufferTest {
 protected:
  Pixels written() const {
    Pixels pixels;
    for (int y = 0; y < framebuffer_height; ++y)
      for (int x = 0; x < framebuffer_width; ++x)
        if (at(x, y) != kUntouched) pixels[{x, y}] = at(x, y);
    return pixels;
  }
};

Pixels straight(int x0, int y0, int dx, int dy, int count) {
  Pixels pixels;
  for (int k = 0; k < count; ++k) pixels[{x0 + k * dx, y0 + k * dy}] = static_cast<std::uint32_t>(k + 1);
  return pixels;
}

}  // namespace

TEST_F(LineTest, DrawsItsPixelsWithTheRunsColoursInOrder) {
  const struct {
    int x0, y0, x1, y1;
    Pixels expected;
  } cases[] = {
      {40, 60, 220, 60, straight(40, 60, 1, 0, 181)},
      {60, 40, 60, 220, straight(60, 40, 0, 1, 181)},
      {0, 0, 3, 3, straight(0, 0, 1, 1, 4)},
      {10, 5, -20, 5, straight(10, 5, -1, 0, 11)},    // budget: stops at the left edge
      {245, 9, 300, 9, straight(245, 9, 1, 0, 11)},   // and at the right edge
      {7, 7, 7, 7, straight(7, 7, 0, 0, 1)},
      {0, 0, 4, 2, {{{0, 0}, 1}, {{1, 1}, 2}, {{2, 1}, 3}, {{3, 2}, 4}, {{4, 2}, 5}}},
  };
  const auto run = counting_run(256);
  for (const auto& c : cases) {
    SetUp();
    draw_line(c.x0, c.y0, c.x1, c.y1, run);
    EXPECT_EQ(written(), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

TEST_F(LineTest, NeverWritesOutsideTheFrame) {
  const auto run = counting_run(2000);
  const struct {
    int x0, y0, x1, y1;
    std::size_t inside;
  } cases[] = {
      {-5, 300, 10, 280, 0},    // wholly below the frame
      {100, -50, 100, 300, 256}, // starts above, crosses every row
      {100, 250, 100, 600, 6},  // runs off the bottom
      {300, 10, 400, 10, 0},    // starts off the right
      {0, 255, -1000, 255, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    draw_line(c.x0, c.y0, c.x1, c.y1, run);
    EXPECT_EQ(written().size(), c.inside) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(writes_outside_frame(), 0);
  }
}

TEST_F(LineTest, StopsWhenTheColoursRunOut) {
  draw_line(0, 0, 100, 0, counting_run(10));
  EXPECT_EQ(written(), straight(0, 0, 1, 0, 10));
  draw_line(0, 5, 100, 5, {});
  EXPECT_EQ(at(0, 5), kUntouched);
}

// >>dashed outline

namespace {
constexpr std::uint32_t kA = 0x8080FF, kB = 0xFFFF80;

// The outline's pixels in walk order: top rightwards, right down, bottom leftwards, left up.
std::vector<std::pair<int, int>> walk(int x0, int y0, int w, int h) {
  std::vector<std::pair<int, int>> points;
  for (int x = x0; x <= x0 + w; ++x) points.emplace_back(x, y0);
  for (int y = y0 + 1; y <= y0 + h - 1; ++y) points.emplace_back(x0 + w, y);
  for (int x = x0 + w - 1; x >= x0; --x) points.emplace_back(x, y0 + h - 1);
  for (int y = y0 + h - 2; y >= y0 + 1; --y) points.emplace_back(x0, y);
  return points;
}
}  // namespace

class OutlineTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    reset_dash_state();
  }
  // The box outline the board draws: (100, 100) to (160, 160) inclusive.
  std::vector<std::uint32_t> draw_box_outline() {
    draw_dashed_outline(100, 100, 160, 161, 60, 60, kA, kB, 42);
    std::vector<std::uint32_t> colours;
    for (const auto& [x, y] : walk(100, 100, 60, 61)) colours.push_back(at(x, y));
    return colours;
  }
};

TEST_F(OutlineTest, WalksTheEdgesWithDashesOfTwoColours) {
  frame_time = 10;  // within the interval: phase 0
  const std::vector<std::uint32_t> colours = draw_box_outline();
  EXPECT_EQ(written().size(), 2u * 60 + 2 * 61 - 2);
  ASSERT_EQ(colours.size(), 240u);
  std::vector<std::uint32_t> expected(59, kA);
  expected.insert(expected.end(), 60, kB);
  expected.push_back(kA);  // the counter reaches 120: back to 0
  expected.insert(expected.end(), 59, kA);
  expected.insert(expected.end(), 60, kB);
  expected.push_back(kA);
  EXPECT_EQ(colours, expected);
  EXPECT_NE(at(100, 160), kUntouched) << "the bottom edge lies on row y1 - 1";
  EXPECT_EQ(at(100, 161), kUntouched);
}

TEST_F(OutlineTest, CrawlsOnePixelAfterTheInterval) {
  frame_time = 10;
  const auto first = draw_box_outline();
  frame_time = 42;  // 42 ms since the last move at time 0: not more than the interval
  EXPECT_EQ(draw_box_outline(), first);
  frame_time = 43;
  auto moved = draw_box_outline();
  // Every dash one pixel further along the walk: pixel i now shows what pixel i + 1 showed.
  std::vector<std::uint32_t> expected(first.begin() + 1, first.end());
  expected.push_back(kA);  // the walk's last pixel continues the pattern: counter 241 % 120 = 1
  EXPECT_EQ(moved, expected);
  frame_time = 60;
  EXPECT_EQ(draw_box_outline(), moved) << "one move per interval";
}

// The crawl over two whole cycles of the dash period (120 moves each): every move shifts the
// dashes exactly one pixel along the walk, the wrap of the phase to 0 included, and the dashes
// stand as at the start after each whole cycle and at no other move.
TEST_F(OutlineTest, CrawlsOnePixelAtEveryMoveThroughTheWrapOfItsPhase) {
  constexpr int kPeriod = 60 + 60;
  frame_time = 10;
  const auto first = draw_box_outline();
  auto previous = first;
  for (int move = 1; move <= 2 * kPeriod + 1; ++move) {
    frame_time += 43;
    const auto now = draw_box_outline();
    ASSERT_TRUE(std::equal(previous.begin() + 1, previous.end(), now.begin())) << "move " << move;
    ASSERT_EQ(now == first, move % kPeriod == 0) << "move " << move;
    previous = now;
  }
}

TEST_F(OutlineTest, OffTheFrameIsClippedNotWrittenOutside) {
  for (const auto& [x0, y0] : {std::pair{-30, -30}, std::pair{230, 230}, std::pair{-1000, 100}}) {
    SetUp();
    draw_dashed_outline(x0, y0, x0 + 60, y0 + 61, 60, 60, kA, kB, 42);
    std::size_t inside = 0;
    for (const auto& [x, y] : walk(x0, y0, 60, 61)) inside += x >= 0 && y >= 0 && x < 256 && y < 256;
    EXPECT_EQ(written().size(), inside) << x0 << "," << y0;
    EXPECT_EQ(writes_outside_frame(), 0);
  }
}
