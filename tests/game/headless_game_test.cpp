// The game on the headless display, played through scripted window events: the frames that
// the display presents, checked at exact pixels. Set QUORRBAL_GAME_FRAME_DIR to a folder to
// get the presented frames as PPM images for a person to look at.
#include <cstdlib>
#include <string>

#include "display/display.h"
#include "display/events.h"
#include "display/internal.h"
#include "game/generator.h"
#include "game/internal.h"
#include "game/startup.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "tests/game/frame_fixture.h"

namespace {

class HeadlessGameTest : public FrameTest {
 public:
  void SetUp() override {
    display_reset_for_tests();
    headless_reset();
    headless_set_tick_count(100000);
    FrameTest::SetUp();
    ASSERT_EQ(display_open("[Quorrbal]", &framebuffer_width, &framebuffer_height), 1);
    display_set_event_hooks(game_event_hooks());
    std::srand(11);
    generate_puzzle();
  }
  void TearDown() override {
    display_reset_for_tests();
    headless_reset();
    FrameTest::TearDown();
  }

  // Two turns of the game's frame loop: in the first the events queued so far reach the hooks
  // (display_update pumps them after the frame is composed), the second composes and presents
  // what they changed.
  void play(std::initializer_list<PlatformEvent> events, const char* dump_name = nullptr) {
    for (const PlatformEvent& e : events) headless_push_event(e);
    ASSERT_EQ(run_frame(), 1);
    ASSERT_EQ(run_frame(), 1);
    const char* dir = std::getenv("QUORRBAL_GAME_FRAME_DIR");
    if (dir != nullptr && dump_name != nullptr) headless_write_frame_ppm((std::string(dir) + "/" + dump_name + ".ppm").c_str());
  }
  static PlatformEvent move(int x, int y) { return {EventKind::pointer_move, x, y}; }

  // The presented frame is the composed one, pixel for pixel (the display drops the top byte).
  void expect_presented_frame() {
    ASSERT_EQ(headless_last_frame().width, framebuffer_width);
    ASSERT_EQ(headless_last_frame().height, framebuffer_height);
    for (int y = 0; y < framebuffer_height; ++y)
      for (int x = 0; x < framebuffer_width; ++x) ASSERT_EQ(headless_frame_pixel(x, y), pixel(x, y) & 0xFFFFFF) << x << "," << y;
  }
  static bool outline_colour(std::uint32_t c) { return c == 0x8080FF || c == 0xFFFF80; }

  static int empty_cell() {
    for (int cell = 0; cell < kCellCount; ++cell)
      if (board_cell_state()[cell] == kCellEmpty) return cell;
    return -1;
  }
};

TEST_F(HeadlessGameTest, PointerOverTheCentreBoxShowsCursorOutlineAndDigits) {
  board_solution()[0] = 7, board_cell_state()[0] = kCellGiven;
  play({move(150, 150)}, "centre");
  expect_presented_frame();
  EXPECT_EQ(game_state.selectedCell, 50);
  for (auto [x, y] : {std::pair{100, 100}, {160, 100}, {160, 160}, {100, 160}, {130, 100}, {100, 130}})
    EXPECT_TRUE(outline_colour(headless_frame_pixel(x, y))) << x << "," << y;
  EXPECT_EQ(headless_frame_pixel(100, 161), 0xAAAAAAu);  // the thick line goes on below the outline
  EXPECT_EQ(headless_frame_pixel(99, 130), background(99, 130));
  const auto composed = frame();
  expect_glyph_at(composed, 0, '7', 42, 42, 2);
}

TEST_F(HeadlessGameTest, PointerOffTheBoardLeavesNoSelectionMarks) {
  play({move(150, 150)});
  play({move(230, 30)}, "off-board");
  expect_presented_frame();
  for (int x = 30; x < 230; ++x) ASSERT_EQ(headless_frame_pixel(x, 12), background(x, 12)) << x;  // no hint rows
  EXPECT_FALSE(outline_colour(headless_frame_pixel(100, 130)));
}

TEST_F(HeadlessGameTest, WheelAndButtonChangeThePicture) {
  const int cell = empty_cell();
  ASSERT_GE(cell, 0);
  const int x = 50 + 20 * (cell % 9), y = 50 + 20 * (cell / 9);
  // As in the game, a frame selects the cell under the pointer; the wheel acts on it later.
  play({move(x, y)});
  play({{EventKind::wheel, 120}, {EventKind::wheel, 120}, {EventKind::wheel, 120}, move(230, 30)}, "wheel");
  EXPECT_EQ(board_cell_state()[cell], 0x32);
  expect_presented_frame();
  expect_glyph_at(frame(), 1, '3', x - 8, y - 8, 2);

  play({move(x, y)});
  play({{EventKind::wheel, -120}});
  EXPECT_EQ(board_cell_state()[cell], 0x22);

  const auto before = board;
  play({move(10, 10), {EventKind::button_down, kButtonRight}});
  EXPECT_EQ(board, before);
  play({{EventKind::button_down, kButtonLeft}}, "new-puzzle");
  EXPECT_NE(board, before);
  expect_presented_frame();
}

}  // namespace
