// The puzzle generator: the grids and givens it makes from real rand() over many seeds, and
// the exact use of a fed random sequence (fill order, draw limit, restarts, givens).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "game/board.h"
#include "game/generator.h"
#include "game/random.h"

namespace {

// A random source that plays a script of values and can look at the board before each draw.
struct Script {
  std::vector<int> values;
  std::size_t next = 0;
  std::size_t checkBoardClearAt = SIZE_MAX;  // the draw before which the board must be all 0
  bool boardWasClear = false;
};
Script g_script;

int scripted_rand() {
  if (g_script.next == g_script.checkBoardClearAt)
    g_script.boardWasClear = std::all_of(board.begin(), board.end(), [](auto b) { return b == 0; });
  if (g_script.next < g_script.values.size()) return g_script.values[g_script.next++];
  ++g_script.next;
  return std::rand();  // past the script: let the generator finish, the test fails on the count
}

// The fill order, cell by cell, as the game grows a grid.
constexpr int kFillOrder[81][2] = {
    {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8},
    {3, 4}, {5, 4}, {0, 4}, {1, 4}, {2, 4}, {6, 4}, {7, 4}, {8, 4},
    {3, 3}, {3, 5}, {5, 3}, {5, 5}, {0, 5}, {1, 5}, {2, 5},
    {0, 3}, {1, 3}, {2, 3}, {6, 5}, {7, 5}, {8, 5}, {6, 3}, {7, 3}, {8, 3},
    {3, 0}, {3, 1}, {3, 2}, {5, 0}, {5, 1}, {5, 2}, {3, 6}, {3, 7}, {3, 8}, {5, 6}, {5, 7}, {5, 8},
    {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2},
    {0, 6}, {0, 7}, {0, 8}, {1, 6}, {1, 7}, {1, 8}, {2, 6}, {2, 7}, {2, 8},
    {6, 0}, {6, 1}, {6, 2}, {6, 6}, {6, 7}, {6, 8}, {7, 0}, {7, 1}, {7, 2},
    {7, 6}, {7, 7}, {7, 8}, {8, 0}, {8, 1}, {8, 2}, {8, 6}, {8, 7}, {8, 8},
};

// A valid grid with no symmetry that a wrong order could hide behind.
int grid_digit(int row, int column) { return (row * 3 + row / 3 + column) % 9 + 1; }

// Draw values that fill the grid in order, each as rand() % 9 + 1 with a raw value above 9.
void append_grid(std::vector<int>& values, std::size_t cells = 81) {
  for (std::size_t i = 0; i < cells; ++i) values.push_back(grid_digit(kFillOrder[i][0], kFillOrder[i][1]) - 1 + 9 * 1000);
}

// Three givens at the top row of every box (n = 3, then (c, r) = (0,0), (1,0), (2,0)).
void append_plain_givens(std::vector<int>& values) {
  for (int box = 0; box < 9; ++box) {
    values.push_back(3);
    for (int c = 0; c < 3; ++c) values.insert(values.end(), {c, 0});
  }
}

int box_givens(int box_column, int box_row) {
  int n = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) n += board_cell_state()[(box_row * 3 + r) * 9 + box_column * 3 + c] == kCellGiven;
  return n;
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_board();
    g_script = Script{};
  }
  void TearDown() override { set_random_source(nullptr); }
  void run_script() {
    set_random_source(scripted_rand);
    attempts_ = generate_puzzle();
    set_random_source(nullptr);
  }
  int attempts_ = 0;
};

TEST_F(GeneratorTest, FillsTheCellsInTheirFixedOrder) {
  append_grid(g_script.values);
  append_plain_givens(g_script.values);
  run_script();
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(g_script.next, g_script.values.size());
  for (int cell = 0; cell < 81; ++cell) ASSERT_EQ(board_solution()[cell], grid_digit(cell / 9, cell % 9)) << cell;
}

TEST_F(GeneratorTest, BlockedCellEndsTheAttemptOnItsTwentyFourthDraw) {
  // The first 24 cells go in; (0, 3) then draws only the digit of (0, 4), its row neighbour.
  append_grid(g_script.values, 24);
  const int blocked = grid_digit(0, 4) - 1;
  for (int i = 0; i < 24; ++i) g_script.values.push_back(blocked);
  g_script.checkBoardClearAt = g_script.values.size();
  append_grid(g_script.values);
  append_plain_givens(g_script.values);
  run_script();
  EXPECT_EQ(attempts_, 2);
  EXPECT_TRUE(g_script.boardWasClear);
  EXPECT_EQ(g_script.next, g_script.values.size());
  EXPECT_EQ(board_solution()[3], grid_digit(0, 3));
}

TEST_F(GeneratorTest, FirstStepsDrawWithoutLimit) {
  // Thirty refused draws for (4, 1) do not end the attempt.
  append_grid(g_script.values, 1);
  for (int i = 0; i < 30; ++i) g_script.values.push_back(grid_digit(4, 0) - 1);
  std::vector<int> rest;
  append_grid(rest);
  g_script.values.insert(g_script.values.end(), rest.begin() + 1, rest.end());
  append_plain_givens(g_script.values);
  run_script();
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(g_script.next, g_script.values.size());
}

TEST_F(GeneratorTest, GivensFollowTheClassCountersAndSkipTakenCells) {
  append_grid(g_script.values);
  // Boxes go down each box column: TL, ML, BL, TM, C, BM, TR, MR, BR.
  const std::vector<int> givens = {
      0,                         // TL: n 0 (small 1)
      1, 1, 2,                   // ML: n 1 (small 2); (c 1, r 2)
      2, 5, 0, 0, 0, 0, 2, 1, 1, 1, 2, 2, 0, 2,  // BL: n 2 refused (small 3), n 5 (big 1);
                                                 // (0,0), (0,0) taken again, (2,1), (1,1), (2,2), (0,2)
      4, 0, 0, 1, 0, 2, 0, 0, 1,  // TM: n 4 (big 2); (0,0), (1,0), (2,0), (0,1)
      5, 1, 3, 0, 0, 1, 1, 2, 2,  // C: n 5 refused (big 3), n 1 refused (small 4), n 3
      3, 0, 0, 0, 1, 0, 2,        // BM: n 3 down the left column
      3, 2, 0, 2, 1, 2, 2,        // TR: n 3 down the right column
      3, 0, 0, 1, 1, 2, 2,        // MR: the diagonal
      3, 2, 0, 1, 1, 0, 2,        // BR: the other diagonal
  };
  g_script.values.insert(g_script.values.end(), givens.begin(), givens.end());
  run_script();
  EXPECT_EQ(g_script.next, g_script.values.size());
  const int expected[3][3] = {{0, 1, 5}, {4, 3, 3}, {3, 3, 3}};  // [box column][box row]
  for (int bc = 0; bc < 3; ++bc)
    for (int br = 0; br < 3; ++br) EXPECT_EQ(box_givens(bc, br), expected[bc][br]) << bc << "," << br;
  const auto state = board_cell_state();
  EXPECT_EQ(state[5 * 9 + 1], kCellGiven);  // ML's one given: column 1, row 2 of the box
  for (int cell : {6 * 9 + 0, 7 * 9 + 2, 7 * 9 + 1, 8 * 9 + 2, 8 * 9 + 0}) EXPECT_EQ(state[cell], kCellGiven) << cell;
}

TEST_F(GeneratorTest, NewPuzzleRewritesEveryCellState) {
  for (auto& s : board_cell_state()) s = 0x52;
  board[100] = 7;
  std::srand(1);
  EXPECT_GE(generate_puzzle(), 1);
  for (std::size_t i = 0; i < kBoardBytes; ++i) {
    const bool in_solution = i < kSolutionOffset + kCellCount;
    const bool in_state = i >= kCellStateOffset && i < kCellStateOffset + kCellCount;
    if (in_state) {
      ASSERT_LE(board[i], 1) << i;
    } else if (!in_solution) {
      ASSERT_EQ(board[i], 0) << i;
    }
  }
}

bool valid_grid() {
  const auto solution = board_solution();
  for (int unit = 0; unit < 9; ++unit) {
    unsigned rows = 0, columns = 0, boxes = 0;
    for (int i = 0; i < 9; ++i) {
      rows |= 1u << solution[unit * 9 + i];
      columns |= 1u << solution[i * 9 + unit];
      boxes |= 1u << solution[(unit / 3 * 3 + i / 3) * 9 + unit % 3 * 3 + i % 3];
    }
    if (rows != 0x3FE || columns != 0x3FE || boxes != 0x3FE) return false;
  }
  return true;
}

// A small fast generator for the many-seeds sweep: the properties do not depend on which
// evenly spread source feeds the generator, and the C library's rand() would make the sweep
// take minutes under the sanitizers.
std::uint64_t g_sweep_state = 0;
int sweep_rand() {
  g_sweep_state = g_sweep_state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<int>(g_sweep_state >> 33);
}

void expect_valid_puzzle(const char* source, unsigned seed) {
  ASSERT_TRUE(valid_grid()) << source << " seed " << seed;
  int total = 0, fewer = 0, more = 0;
  for (int bc = 0; bc < 3; ++bc) {
    for (int br = 0; br < 3; ++br) {
      const int n = box_givens(bc, br);
      ASSERT_LE(n, 5) << source << " seed " << seed;
      total += n;
      fewer += n < 3;
      more += n > 3;
    }
  }
  ASSERT_LE(fewer, 2) << source << " seed " << seed;
  ASSERT_LE(more, 2) << source << " seed " << seed;
  ASSERT_GE(total, 21) << source << " seed " << seed;
  ASSERT_LE(total, 31) << source << " seed " << seed;
  for (auto s : board_cell_state()) ASSERT_LE(s, 1) << source << " seed " << seed;
}

// Seeds 1 to 10000, in four quarters that ctest runs side by side.
class GeneratorSweep : public GeneratorTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(GeneratorSweep, ManySeedsGiveValidPuzzles) {
  set_random_source(sweep_rand);
  const unsigned first = GetParam();
  for (unsigned seed = first; seed < first + 2500; ++seed) {
    g_sweep_state = seed;
    ASSERT_GE(generate_puzzle(), 1);
    expect_valid_puzzle("sweep", seed);
    if (HasFatalFailure()) return;  // one seed's report is enough
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratorSweep, ::testing::Values(1u, 2501u, 5001u, 7501u));

TEST_F(GeneratorTest, CLibraryRandGivesValidPuzzles) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::srand(seed);
    ASSERT_GE(generate_puzzle(), 1);
    expect_valid_puzzle("rand()", seed);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
