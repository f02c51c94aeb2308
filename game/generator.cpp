// The puzzle generator (see generator.h). It grows a grid from the middle row and column
// outwards by random draws, with no back-tracking: a cell that finds no allowed digit within
// its draw limit throws the whole attempt away. Dead ends are frequent (a few thousand
// attempts per grid), so an attempt touches nothing but the board and three sets of masks.
// Main thread only.
#include "game/generator.h"

#include <array>
#include <cstdint>

#include "game/board.h"
#include "game/random.h"

namespace {

struct FillCell {
  std::uint8_t row, column;
  bool limited;  // false: draw until allowed (these cells always have a free digit)
};

// One step of the fill order: count cells from (row, column), along the row or down the
// column. Steps 1 to 5 (the middle row, the middle column, the centre box's corners and the
// top of column 5) always leave a free digit and draw without limit; every later cell gets
// kDrawLimit draws.
struct FillStep {
  std::uint8_t row, column, count;
  bool down, limited;
};

constexpr FillStep kFillSteps[] = {
    {4, 0, 9, false, false},                                                          // 1
    {3, 4, 1, false, false}, {5, 4, 1, false, false},                                 // 2
    {0, 4, 3, true, false},  {6, 4, 3, true, false},                                  // 3
    {3, 3, 1, false, false}, {3, 5, 1, false, false},                                 // 4
    {5, 3, 1, false, false}, {5, 5, 1, false, false},
    {0, 5, 3, true, false},                                                           // 5
    {0, 3, 3, true, true},   {6, 5, 3, true, true},   {6, 3, 3, true, true},          // 6-8
    {3, 0, 3, false, true},  {5, 0, 3, false, true},                                  // 9-10
    {3, 6, 3, false, true},  {5, 6, 3, false, true},                                  // 11-12
    {0, 0, 3, false, true},  {1, 0, 3, false, true},  {2, 0, 3, false, true},         // 13-15
    {0, 6, 3, false, true},  {1, 6, 3, false, true},  {2, 6, 3, false, true},         // 16-18
    {6, 0, 3, false, true},  {6, 6, 3, false, true},  {7, 0, 3, false, true},         // 19-21
    {7, 6, 3, false, true},  {8, 0, 3, false, true},  {8, 6, 3, false, true},         // 22-24
};

constexpr int fill_step_cells() {
  int n = 0;
  for (const FillStep& step : kFillSteps) n += step.count;
  return n;
}
static_assert(fill_step_cells() == kCellCount, "the fill order must cover every cell once");

constexpr std::array<FillCell, kCellCount> make_fill_order() {
  std::array<FillCell, kCellCount> order{};
  std::size_t n = 0;
  for (const FillStep& step : kFillSteps) {
    for (int i = 0; i < step.count; ++i) {
      const int row = step.row + (step.down ? i : 0);
      const int column = step.column + (step.down ? 0 : i);
      order.at(n++) = FillCell{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column), step.limited};
    }
  }
  return order;
}

constexpr std::array<FillCell, kCellCount> kFillOrder = make_fill_order();
constexpr int kDrawLimit = 23;

// rand() is never negative; the unsigned modulo keeps a test's source in range as well.
int draw_below(unsigned bound) { return static_cast<int>(static_cast<unsigned>(game_rand()) % bound); }

// Digits already used, one bit per digit, for every row, column and box.
struct UsedDigits {
  std::array<std::uint16_t, 9> row, column, box;
};

int box_of(int row, int column) { return row / 3 * 3 + column / 3; }

// One attempt at a complete grid. Returns false when a cell ran out of draws.
bool try_fill_grid() {
  board.fill(0);
  UsedDigits used{};
  const auto solution = board_solution();
  for (const FillCell& cell : kFillOrder) {
    const int box = box_of(cell.row, cell.column);
    const unsigned taken = used.row[cell.row] | used.column[cell.column] | used.box[box];
    int draws = 0;
    int digit = 0;
    for (;;) {
      digit = draw_below(9) + 1;
      if ((taken & (1u << digit)) == 0) break;
      if (cell.limited && ++draws == kDrawLimit) {
        game_rand();  // the draw after the last allowed one is still made, then discarded
        return false;
      }
    }
    solution[cell.row * 9 + cell.column] = static_cast<std::uint8_t>(digit);
    const auto bit = static_cast<std::uint16_t>(1u << digit);
    used.row[cell.row] |= bit;
    used.column[cell.column] |= bit;
    used.box[box] |= bit;
  }
  return true;
}

// How many givens a box gets: 3 always, fewer or more only for two boxes each per puzzle.
struct GivenClasses {
  int small = 0, big = 0;
};

int draw_given_count(GivenClasses& classes) {
  for (;;) {
    const int n = draw_below(6);
    if (n == 3) return n;
    if (n < 3 && ++classes.small <= 2) return n;
    if (n > 3 && ++classes.big <= 2) return n;
  }
}

void place_givens() {
  const auto state = board_cell_state();
  for (auto& s : state) s = kCellEmpty;
  GivenClasses classes;
  for (int box_column = 0; box_column < 3; ++box_column) {
    for (int box_row = 0; box_row < 3; ++box_row) {
      for (int left = draw_given_count(classes); left > 0; --left) {
        int cell = 0;
        do {
          const int c = draw_below(3);
          const int r = draw_below(3);
          cell = (box_row * 3 + r) * 9 + box_column * 3 + c;
        } while (state[cell] == kCellGiven);
        state[cell] = kCellGiven;
      }
    }
  }
}

}  // namespace

int generate_puzzle() {
  int attempts = 0;
  do {
    ++attempts;
  } while (!try_fill_grid());
  place_givens();
  return attempts;
}
