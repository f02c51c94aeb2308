// The board, the selection under the pointer, the hint marks and the game's input handlers.
// Main thread only (see board.h).
#include "game/board.h"

#include "display/pointer.h"
#include "game/generator.h"
#include "game/geometry.h"
#include "game/internal.h"

std::array<std::uint8_t, kBoardBytes> board{};
std::array<std::int32_t, 10> hint_marks{};
std::array<std::array<char, 10>, 4> hint_rows{};

namespace {

void mark_digit(int digit, std::int32_t mark) {
  if (digit >= 1 && digit <= 9) hint_marks[digit] = mark;
}

// The row and column scans skip the selected cell itself: its own box scan decides its mark,
// and scanning it here would put its solution digit in row C even when the player entered
// another digit there, giving the answer away.
void scan_line(int first, int stride) {
  const auto solution = board_solution();
  const auto state = board_cell_state();
  for (int i = 0; i < 9; ++i) {
    const int cell = first + i * stride;
    if (cell == game_state.selectedCell || state[cell] == 0) continue;
    mark_digit(solution[cell], kHintInLine);
  }
}

void scan_box() {
  const auto solution = board_solution();
  const auto state = board_cell_state();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const Selection& selection = game_state.selection;
      const int cell = (selection.boxRow * 3 + r) * 9 + selection.boxColumn * 3 + c;
      const std::uint8_t s = state[cell];
      if (cell_kind(s) == kCellGiven) mark_digit(solution[cell], kHintGiven);
      if (cell_kind(s) == kCellEntered) mark_digit(entered_digit(s), kHintEntered);
    }
  }
}

void compute_hint_marks() {
  hint_marks.fill(kHintFree);
  scan_line(game_state.selection.row * 9, 1);
  scan_line(game_state.selection.column, 9);
  scan_box();
}

void build_hint_rows() {
  constexpr HintRow kRowOfMark[4] = {kHintRowD, kHintRowA, kHintRowB, kHintRowC};
  for (auto& text : hint_rows) {
    text.fill(' ');
    text[9] = '\0';
  }
  for (int d = 1; d <= 9; ++d) {
    const std::int32_t mark = hint_marks[d];
    if (mark < kHintFree || mark > kHintInLine) continue;
    hint_rows[kRowOfMark[mark]][d - 1] = static_cast<char>('0' + d);
  }
}

}  // namespace

std::span<std::uint8_t, kCellCount> board_solution() {
  return std::span<std::uint8_t, kBoardBytes>(board).subspan<kSolutionOffset, kCellCount>();
}

std::span<std::uint8_t, kCellCount> board_cell_state() {
  return std::span<std::uint8_t, kBoardBytes>(board).subspan<kCellStateOffset, kCellCount>();
}

void reset_board() {
  board.fill(0);
  game_state.selectedCell = kNoCellSelected;
  game_state.selection = Selection{};
  game_state.hintsDirty = 0;
  hint_marks.fill(kHintFree);
  for (auto& text : hint_rows) text.fill('\0');
}

void on_new_puzzle_click(int button) {
  if (button != -1) return;
  if (!(mouse_x > kButtonLeft && mouse_x < kButtonRight && mouse_y > kButtonTop && mouse_y < kButtonBottom)) return;
  generate_puzzle();
  // The selection survives a new puzzle; without this its marks would still describe the
  // old grid when the pointer comes back to the same cell.
  mark_hints_dirty();
}

void on_digit_wheel(int direction) {
  if (game_state.selectedCell < 0 || game_state.selectedCell >= kCellCount) return;
  std::uint8_t& state = board_cell_state()[game_state.selectedCell];
  if (cell_kind(state) == kCellGiven) return;
  int digit = entered_digit(state) + (direction == 0 ? 1 : -1);
  if (digit < 1) {
    state = kCellEmpty;
  } else {
    if (digit > 9) digit = 9;
    state = static_cast<std::uint8_t>(digit * 16 + kCellEntered);
  }
  mark_hints_dirty();
}

int update_selection() {
  if (!inside_board(mouse_x, mouse_y)) return 0;
  GameState& game = game_state;
  Selection& selection = game.selection;
  if (mouse_x == selection.lastX && mouse_y == selection.lastY && game.hintsDirty == 0) return 1;

  const std::int32_t column = (mouse_x - kBoardEdge) / kCellSize;
  const std::int32_t row = (mouse_y - kBoardEdge) / kCellSize;
  selection.lastX = mouse_x;
  selection.lastY = mouse_y;
  selection.column = column;
  selection.row = row;
  game.selectedCell = row * 9 + column;
  selection.boxColumn = column / 3;
  selection.boxRow = row / 3;

  if (column != selection.hintColumn || row != selection.hintRow || game.hintsDirty == 1) {
    selection.hintColumn = column;
    selection.hintRow = row;
    compute_hint_marks();
    game.hintsDirty = 0;
  }
  build_hint_rows();
  return 1;
}

void mark_hints_dirty() { game_state.hintsDirty = 1; }
