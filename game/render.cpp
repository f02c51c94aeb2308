// The game's frame (see render.h). Its colour runs and cursor live in the game's state record.
// Main thread only.
#include "game/render.h"

#include <array>
#include <cstdint>

#include "display/pointer.h"
#include "draw/animation.h"
#include "draw/frame.h"
#include "draw/image.h"
#include "draw/line.h"
#include "draw/text.h"
#include "game/board.h"
#include "game/generator.h"
#include "game/geometry.h"
#include "game/internal.h"
#include "game/pictures.h"
#include "game/scope.h"

namespace {

// The same light blue and light yellow as the cursor's palette, so the box outline matches the
// cursor's rings.
constexpr std::uint32_t kOutlineBlue = 0x8080FF, kOutlineYellow = 0xFFFF80;
constexpr int kDashLength = 60;
constexpr std::uint32_t kDashIntervalMs = 42;

// Draws only the eight inner lines each way, at 60, 80 … 200; the board's outer edges are not
// drawn here. A line is grey when it lies a whole box from the edge: y = 100 gives (100 - 40) % 60
// = 0, thick; y = 80 gives 40, thin.
void draw_grid() {
  for (int y = kBoardEdge + kCellSize; y < kBoardFar; y += kCellSize) {
    const bool thick = (y - kBoardEdge) % kBoxSize == 0;
    draw_line(kBoardEdge, y, kBoardFar, y, thick ? game_state.thickRun : game_state.thinRun);
  }
  for (int x = kBoardEdge + kCellSize; x < kBoardFar; x += kCellSize) {
    const bool thick = (x - kBoardEdge) % kBoxSize == 0;
    draw_line(x, kBoardEdge, x, kBoardFar, thick ? game_state.thickRun : game_state.thinRun);
  }
}

// Rows A, B and C share one line: a space is transparent, so each digit shows in the colour
// of its row. Row D, the free digits, goes below.
void draw_hint_rows() {
  // Each row is printed in its own font over the same line: C in green, then B in yellow, then A
  // in the restored font. The caller's font comes back before A and D, so later text is
  // unaffected.
  const Font* previous = get_font();
  set_font(&game_pictures().fonts[2]);
  print_text(-1, 8, "%s", hint_rows[kHintRowC].data());
  set_font(&game_pictures().fonts[1]);
  print_text(-1, 8, "%s", hint_rows[kHintRowB].data());
  set_font(previous);
  print_text(-1, 8, "%s", hint_rows[kHintRowA].data());
  print_text(-1, 24, "%s", hint_rows[kHintRowD].data());
}

void draw_selection() {
  const Selection& selection = game_state.selection;
  // Column 4 gives 40 + 80 + 2 = 122; the 17-pixel cursor stays inside its 20-pixel cell.
  const int x = kBoardEdge + kCellSize * selection.column + kCellInset;
  const int y = kBoardEdge + kCellSize * selection.row + kCellInset;
  if (game_state.cursor != nullptr) animation_draw(&game_state.cursor, x, y, 0);
  draw_hint_rows();
  // 61 x 61 pixels on the box's edges; the outline's bottom edge lies one row above y1.
  const int left = kBoardEdge + kBoxSize * selection.boxColumn;
  const int top = kBoardEdge + kBoxSize * selection.boxRow;
  draw_dashed_outline(left, top, left + kBoxSize, top + kBoxSize + 1, kDashLength, kDashLength, kOutlineBlue,
                      kOutlineYellow, kDashIntervalMs);
}

// The digit's character code indexes the font; no bounds check, so callers keep the digit in 1..9.
const RunImage* digit_glyph(int font, int digit) { return game_pictures().fonts[font][digit + '0' - kFontFirstCharacter]; }

}  // namespace

// The colour runs are refilled on every call, but the cursor animation is made once. Returns 0
// while any cursor frame is null, that is, before prepare_game_images has converted them.
int prepare_board_rendering() {
  game_state.thickRun.fill(0xAAAAAAAA);
  game_state.thinRun.fill(0);
  if (game_state.cursor != nullptr) return 1;
  for (const RunImage* frame : game_pictures().cursorFrames)
    if (frame == nullptr) return 0;
  game_state.cursor = animation_new(game_pictures().cursorFrames, 45, kAnimationWrap, nullptr, nullptr, nullptr);
  return game_state.cursor != nullptr;
}

// generate_puzzle's attempt count is dropped; only the cursor's readiness is returned.
int prepare_game_board() {
  fill_scope_palette();
  const int cursor = prepare_board_rendering();
  reset_board();
  generate_puzzle();
  return cursor;
}

void draw_cell_digits() {
  const auto solution = board_solution();
  const auto state = board_cell_state();
  for (int cell = 0; cell < kCellCount; ++cell) {
    const int x = kBoardEdge + kCellSize * (cell % 9) + kCellInset;
    const int y = kBoardEdge + kCellSize * (cell / 9) + kCellInset;
    const std::uint8_t s = state[cell];
    const int solved = solution[cell];
    const int entered = entered_digit(s);
    // Given cells show the solution digit in font 0; entered cells show the entered digit in font
    // 1.
    if (cell_kind(s) == kCellGiven && solved >= 1 && solved <= 9) draw_image_2x(digit_glyph(0, solved), x, y);
    if (cell_kind(s) == kCellEntered && entered >= 1 && entered <= 9) draw_image_2x(digit_glyph(1, entered), x, y);
  }
}

// Later steps paint over earlier ones: the cursor and hints over the digits, and the button last.
// Without a selection, neither the cursor nor the hint rows are drawn.
void compose_frame() {
  fill_background();
  draw_grid();
  draw_scope(music_last_block());
  draw_cell_digits();
  if (update_selection()) draw_selection();
  draw_image(game_pictures().newPuzzleButton, kButtonX, kButtonY);
}
