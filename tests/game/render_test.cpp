// The game's frame at exact pixels: grid, digits, cursor, hint rows, box outline, button.
#include <algorithm>

#include "tests/game/frame_fixture.h"

namespace {

constexpr std::uint32_t kThick = 0xAAAAAAAA, kThin = 0, kOutlineBlue = 0x8080FF, kOutlineYellow = 0xFFFF80;
constexpr std::uint32_t kButtonOrange = 0xFC7F00;

bool in_rect(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// The grid's colour at (x, y), or false off the grid: the inner lines only, vertical over
// horizontal where they cross.
bool grid_colour(int x, int y, std::uint32_t& colour) {
  const auto on_line = [](int v) { return v >= 60 && v <= 200 && v % 20 == 0; };
  const auto line_colour = [](int v) { return v == 100 || v == 160 ? kThick : kThin; };
  if (on_line(x) && y >= 40 && y <= 220) return colour = line_colour(x), true;
  if (on_line(y) && x >= 40 && x <= 220) return colour = line_colour(y), true;
  return false;
}

bool on_outline(int x, int y, int left, int top) {
  const bool rows = y >= top && y <= top + 60, columns = x >= left && x <= left + 60;
  return (rows && (x == left || x == left + 60)) || (columns && (y == top || y == top + 60));
}

TEST_F(FrameTest, PointerOffTheBoardShowsBackgroundGridDigitsAndButtonOnly) {
  board_solution()[0] = 7, board_cell_state()[0] = kCellGiven;
  board_cell_state()[80] = 0x32;
  point_at(150, 150);  // a selection that stays when the pointer leaves
  compose_frame();
  point_at(230, 100);
  compose_frame();
  const auto composed = frame();
  int orange = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t got = composed[static_cast<std::size_t>(y * 256 + x)];
      std::uint32_t want = background(x, y);
      if (in_rect(x, y, 5, 5, 15, 13)) {
        ASSERT_TRUE(got == kButtonOrange || got == want) << x << "," << y;
        orange += got == kButtonOrange;
        continue;
      }
      if (in_rect(x, y, 42, 42, 16, 16) || in_rect(x, y, 202, 202, 16, 16)) continue;  // digits, below
      grid_colour(x, y, want);
      ASSERT_EQ(got, want) << x << "," << y;
    }
  }
  EXPECT_GT(orange, 0);
  expect_glyph_at(composed, 0, '7', 42, 42, 2);
  expect_glyph_at(composed, 1, '3', 202, 202, 2);
}

struct DigitCase {
  std::uint8_t state, solution;
  int font;  // -1: nothing drawn
  char glyph;
};

TEST_F(FrameTest, CellDigitsAreDoubledGlyphsOfTheirFont) {
  const DigitCase cases[] = {
      {kCellGiven, 7, 0, '7'}, {0x72, 4, 1, '7'}, {0x92, 4, 1, '9'}, {0x12, 9, 1, '1'},
      {kCellGiven, 0, -1, 0},  {0x02, 5, -1, 0},  {0x53, 5, -1, 0},  {kCellEmpty, 5, -1, 0},
  };
  for (const auto& c : cases) {
    reset_board();
    board_solution()[0] = c.solution, board_cell_state()[0] = c.state;
    fill_background();
    draw_cell_digits();
    const auto composed = frame();
    if (c.font >= 0) {
      expect_glyph_at(composed, c.font, c.glyph, 42, 42, 2);
      continue;
    }
    for (int y = 40; y < 60; ++y)
      for (int x = 40; x < 60; ++x) ASSERT_EQ(composed[y * 256 + x], background(x, y)) << int(c.state);
  }
}

TEST_F(FrameTest, PointerOverACellDrawsCursorOutlineAndHints) {
  point_at(230, 10);
  compose_frame();
  const auto plain = frame();
  point_at(150, 150);
  compose_frame();
  const auto selected = frame();

  // The outline lies on the thick lines around the centre box, (100, 100) to (160, 160).
  int blue = 0, yellow = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t got = selected[y * 256 + x];
      if (on_outline(x, y, 100, 100)) {
        ASSERT_TRUE(got == kOutlineBlue || got == kOutlineYellow) << x << "," << y;
        (got == kOutlineBlue ? blue : yellow)++;
      } else if (!in_rect(x, y, 142, 142, 17, 17) && !in_rect(x, y, 0, 8, 256, 8) && !in_rect(x, y, 0, 24, 256, 8)) {
        ASSERT_EQ(got, plain[y * 256 + x]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(blue + yellow, 240);
  EXPECT_GT(blue, 0);
  EXPECT_GT(yellow, 0);

  // The cursor is one of its frames, with its top left corner at (142, 142).
  int matching = 0;
  for (const RunImage* cursor_frame : game_pictures().cursorFrames) {
    std::copy(plain.begin(), plain.end(), pixels_.begin());
    draw_image(cursor_frame, 142, 142);
    bool same = true;
    for (int y = 140; y < 162 && same; ++y)
      for (int x = 140; x < 162 && same; ++x)
        if (!on_outline(x, y, 100, 100)) same = pixels_[y * 256 + x] == selected[y * 256 + x];
    matching += same;
  }
  EXPECT_GE(matching, 1);
}

TEST_F(FrameTest, HintRowsShareOneLineInTheirRowsColours) {
  // Selected (0, 0): a given 5 then an entered 5 in its box, a given 7 in its row.
  board_solution()[1] = 5, board_cell_state()[1] = kCellGiven;
  board_solution()[10] = 3, board_cell_state()[10] = 0x52;
  board_solution()[6] = 7, board_cell_state()[6] = kCellGiven;
  board_solution()[9] = 2, board_cell_state()[9] = kCellGiven;  // (1, 0): in the box, given
  point_at(50, 50);
  compose_frame();
  const auto composed = frame();
  // Nine characters centred: (256 - 72) >> 1 = 92; digit d at 92 + 8 (d - 1).
  expect_glyph_at(composed, 0, '2', 100, 8, 1);   // row A, font 0
  expect_glyph_at(composed, 1, '5', 124, 8, 1);   // row B, font 1
  expect_glyph_at(composed, 2, '7', 140, 8, 1);   // row C, font 2
  for (char d : {'1', '3', '4', '6', '8', '9'}) expect_glyph_at(composed, 0, d, 92 + 8 * (d - '1'), 24, 1);
}

TEST_F(FrameTest, FullScreenFrameFillsTheBackgroundAndCentresTheHints) {
  set_size(640, 480);
  board_solution()[40] = 6, board_cell_state()[40] = kCellGiven;
  point_at(150, 150);
  compose_frame();
  const auto composed = frame();
  EXPECT_EQ(composed.back(), 640u * 480u - 1);
  EXPECT_EQ(composed[300 * 640 + 600], background(600, 300));
  EXPECT_EQ(composed[60 * 640 + 120], kThin);
  EXPECT_EQ(composed[100 * 640 + 70], kThick);
  EXPECT_EQ(composed[161 * 640 + 100], kThick);  // the outline stops at row 160
  EXPECT_TRUE(composed[100 * 640 + 100] == kOutlineBlue || composed[100 * 640 + 100] == kOutlineYellow);
  expect_glyph_at(composed, 0, '6', 122, 122, 2);
  // The cell's own given 6 is in row A; row D holds the rest: (640 - 72) >> 1 = 284.
  expect_glyph_at(composed, 0, '6', 284 + 40, 8, 1);
  expect_glyph_at(composed, 0, '1', 284, 24, 1);
  for (int x = 20; x < 284; ++x) ASSERT_EQ(composed[24 * 640 + x], background(x, 24)) << x;
}

}  // namespace
