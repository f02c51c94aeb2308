// The board's input: the selection under the pointer, the digit wheel, the new-puzzle click
// and the hint marks and rows around the selected cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/pointer.h"
#include "game/board.h"
#include "game/internal.h"
#include "game/random.h"

namespace {

// Each test starts from a reset board with the pointer at (0, 0), which lies off the board, so
// nothing is selected until a test points at a cell.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_board();
    mouse_x = 0;
    mouse_y = 0;
  }
  // update_selection reads these two globals, so a test moves the pointer only by writing them.
  static void point_at(int x, int y) {
    mouse_x = x;
    mouse_y = y;
  }
  // Points near the middle of the wanted cell (column 7 gives x = 190). A failed assertion here
  // returns only from this helper, not from the calling test.
  static void select_cell(int row, int column) {
    point_at(50 + 20 * column, 50 + 20 * row);
    ASSERT_EQ(update_selection(), 1);
  }
  // Copies the hint row's text up to its terminating character.
  static std::string row_text(HintRow row) { return hint_rows[row].data(); }
};

// cell is row * 9 + column; boxColumn and boxRow run from 0 to 2.
struct PointerCase {
  int x, y;
  int cell;  // kNoCellSelected: the pointer is off the board
  int boxColumn, boxRow;
};

TEST_F(BoardTest, PointerSelectsTheCellUnderIt) {
  // Cells are 20 pixels apart: (100, 50) is column 3 of row 0, cell 3, in box column 1, and (150,
  // 150) is cell 50 in the middle box. The board's edges are between 40 and 41 and between 219 and
  // 220 on both axes.
  const PointerCase cases[] = {
      {41, 41, 0, 0, 0},     {219, 219, 80, 2, 2},  {100, 50, 3, 1, 0},  {150, 150, 50, 1, 1},
      {40, 100, kNoCellSelected, 0, 0},  {220, 100, kNoCellSelected, 0, 0},
      {100, 40, kNoCellSelected, 0, 0},  {100, 220, kNoCellSelected, 0, 0},
  };
  for (const auto& c : cases) {
    reset_board();
    point_at(c.x, c.y);
    EXPECT_EQ(update_selection(), c.cell != kNoCellSelected) << c.x << "," << c.y;
    EXPECT_EQ(game_state.selectedCell, c.cell) << c.x << "," << c.y;
    if (c.cell == kNoCellSelected) continue;
    EXPECT_EQ(game_state.selection.column, c.cell % 9);
    EXPECT_EQ(game_state.selection.row, c.cell / 9);
    EXPECT_EQ(game_state.selection.boxColumn, c.boxColumn);
    EXPECT_EQ(game_state.selection.boxRow, c.boxRow);
  }
}

TEST_F(BoardTest, SelectionStaysWhenThePointerLeavesTheBoard) {
  // Cell (2, 7) is index 25; after the pointer leaves, a wheel turn still applies to it.
  select_cell(2, 7);
  point_at(230, 10);
  EXPECT_EQ(update_selection(), 0);
  EXPECT_EQ(game_state.selectedCell, 2 * 9 + 7);
  on_digit_wheel(0);
  EXPECT_EQ(board_cell_state()[2 * 9 + 7], 0x12);
}

// A cell state holds the entered digit in its high nibble with 2 below it (0x52 is an entered 5)
// and 0x00 when empty. Direction 0 steps up, 1 steps down.
struct WheelCase {
  std::uint8_t before;
  int direction;
  std::uint8_t after;
};

TEST_F(BoardTest, WheelStepsTheDigitBetweenEmptyAndNine) {
  const WheelCase cases[] = {
      {0x00, 0, 0x12}, {0x12, 0, 0x22}, {0x82, 0, 0x92}, {0x92, 0, 0x92},
      {0x12, 1, 0x00}, {0x00, 1, 0x00}, {0x52, 1, 0x42}, {0x92, 1, 0x82},
  };
  select_cell(4, 4);
  for (const auto& c : cases) {
    board_cell_state()[40] = c.before;
    // Cleared before each turn so that the check below sees that every turn sets it, even one
    // clamped at nine or at empty.
    game_state.hintsDirty = 0;
    on_digit_wheel(c.direction);
    EXPECT_EQ(board_cell_state()[40], c.after) << int(c.before) << " dir " << c.direction;
    EXPECT_EQ(game_state.hintsDirty, 1);
  }
}

TEST_F(BoardTest, TenTurnsAwayFromEmptyStopAtNine) {
  select_cell(0, 0);
  // Nine turns reach 0x92 and the tenth is held at nine.
  for (int i = 0; i < 10; ++i) on_digit_wheel(0);
  EXPECT_EQ(board_cell_state()[0], 0x92);
}

TEST_F(BoardTest, WheelLeavesGivensAndUnselectedBoardAlone) {
  on_digit_wheel(0);  // nothing selected yet
  for (auto s : board_cell_state()) ASSERT_EQ(s, 0);
  EXPECT_EQ(game_state.hintsDirty, 0);

  // Cell 10 is (1, 1); a given keeps its state in both directions and leaves the hints clean.
  board_cell_state()[10] = kCellGiven;
  select_cell(1, 1);
  on_digit_wheel(0);
  on_digit_wheel(1);
  EXPECT_EQ(board_cell_state()[10], kCellGiven);
  EXPECT_EQ(game_state.hintsDirty, 0);
}

struct ClickCase {
  int button, x, y;
  bool newPuzzle;
};

TEST_F(BoardTest, LeftClickOnTheButtonMakesANewPuzzle) {
  // Button -1 over x 6 to 19, y up to 17 makes a puzzle; x = 5, x = 20, y = 18 and buttons 0 and 1
  // do not. A puzzle shows as a nonzero solution digit in cell 0.
  const ClickCase cases[] = {
      {-1, 10, 10, true},  {-1, 6, 6, true},    {-1, 19, 17, true},  {1, 10, 10, false},
      {0, 10, 10, false},  {-1, 5, 10, false},  {-1, 20, 10, false}, {-1, 10, 18, false},
  };
  for (const auto& c : cases) {
    reset_board();
    std::srand(7);
    point_at(c.x, c.y);
    on_new_puzzle_click(c.button);
    EXPECT_EQ(board_solution()[0] != 0, c.newPuzzle) << c.button << " at " << c.x << "," << c.y;
  }
}

TEST_F(BoardTest, HintRowsSortDigitsByWhereTheyAreSeen) {
  // Selected (0, 0). In its box: a given 5 at (0, 1), then an entered 5 at (1, 1). In its row
  // outside the box: a given 7 at (0, 6) and a cell the player filled with 9 whose solution is 2.
  auto solution = board_solution();
  auto state = board_cell_state();
  solution[1] = 5, state[1] = kCellGiven;
  solution[10] = 3, state[10] = 0x52;
  solution[6] = 7, state[6] = kCellGiven;
  solution[5] = 2, state[5] = 0x92;
  select_cell(0, 0);
  // Slot d - 1 of each row stands for digit d. In the box the entered 5 counts, so its solution 3
  // stays in row D; out of the box the filled cell counts as its solution 2, not 9.
  EXPECT_EQ(row_text(kHintRowA), "         ");
  EXPECT_EQ(row_text(kHintRowB), "    5    ");
  EXPECT_EQ(row_text(kHintRowC), " 2    7  ");
  EXPECT_EQ(row_text(kHintRowD), "1 34 6 89");
}

TEST_F(BoardTest, SelectedCellDoesNotGiveItsOwnSolutionAway) {
  // The player entered 6 where the solution is 4: 4 must not appear as seen in the line.
  board_solution()[40] = 4;
  board_cell_state()[40] = 0x62;
  select_cell(4, 4);
  // Only the cell's own entry, 6, is seen, so row D lacks just 6 and lists the solution 4 as
  // unseen.
  EXPECT_EQ(row_text(kHintRowB), "     6   ");
  EXPECT_EQ(row_text(kHintRowC), "         ");
  EXPECT_EQ(row_text(kHintRowD), "12345 789");
}

TEST_F(BoardTest, HintsFollowTheWheelOnTheSameCell) {
  select_cell(3, 3);
  on_digit_wheel(0);
  on_digit_wheel(0);
  EXPECT_EQ(update_selection(), 1);  // same pointer, but the digit changed
  // Two turns up from empty made an entered 2, which shows in row B.
  EXPECT_EQ(row_text(kHintRowB), " 2       ");
}

TEST_F(BoardTest, NewPuzzleRecomputesTheHintsOfTheSameCell) {
  std::srand(3);
  point_at(10, 10);
  on_new_puzzle_click(-1);
  select_cell(2, 2);
  const auto before = hint_marks;

  point_at(10, 10);
  std::srand(4);
  on_new_puzzle_click(-1);
  select_cell(2, 2);  // back to the very same pixel
  const auto after = hint_marks;
  // Guards the premise: only if the two puzzles differ here can stale marks be told apart.
  ASSERT_NE(before, after) << "the two puzzles happen to agree around this cell";

  // Forcing a recomputation gives the same marks, so the reselection after the new puzzle already
  // recomputed them.
  mark_hints_dirty();
  update_selection();
  EXPECT_EQ(after, hint_marks);
}

}  // namespace
