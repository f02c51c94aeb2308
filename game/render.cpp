// The game's frame (see render.h). Main thread only.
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
#include "game/pictures.h"
#include "game/scope.h"

namespace {

constexpr int kBoardEdge = 40, kBoardFar = 220, kCellSize = 20, kBoxSize = 60;
constexpr int kCellInset = 2;  // digits and the cursor sit 2 pixels inside their cell

// The grid's colour runs: grey for the lines between boxes, black between cells. Each run
// covers the longest line (181 pixels) with room to spare; the display ignores the top byte.
std::array<std::uint32_t, 256> g_thick_run{};
std::array<std::uint32_t, 256> g_thin_run{};

Animation* g_cursor = nullptr;

constexpr std::uint32_t kOutlineBlue = 0x8080FF, kOutlineYellow = 0xFFFF80;
constexpr int kDashLength = 60;
constexpr std::uint32_t kDashIntervalMs = 42;

void draw_grid() {
  for (int y = kBoardEdge + kCellSize; y < kBoardFar; y += kCellSize) {
    const bool thick = (y - kBoardEdge) % kBoxSize == 0;
    draw_line(kBoardEdge, y, kBoardFar, y, thick ? g_thick_run : g_thin_run);
  }
  for (int x = kBoardEdge + kCellSize; x < kBoardFar; x += kCellSize) {
    const bool thick = (x - kBoardEdge) % kBoxSize == 0;
    draw_line(x, kBoardEdge, x, kBoardFar, thick ? g_thick_run : g_thin_run);
  }
}

// Rows A, B and C share one line: a space is transparent, so each digit shows in the colour
// of its row. Row D, the free digits, goes below.
void draw_hint_rows() {
  const Font* previous = get_font();
  set_font(&font_table[2]);
  print_text(-1, 8, "%s", hint_rows[kHintRowC].data());
  set_font(&font_table[1]);
  print_text(-1, 8, "%s", hint_rows[kHintRowB].data());
  set_font(previous);
  print_text(-1, 8, "%s", hint_rows[kHintRowA].data());
  print_text(-1, 24, "%s", hint_rows[kHintRowD].data());
}

void draw_selection() {
  const int x = kBoardEdge + kCellSize * selection.column + kCellInset;
  const int y = kBoardEdge + kCellSize * selection.row + kCellInset;
  if (g_cursor != nullptr) animation_draw(&g_cursor, x, y, 0);
  draw_hint_rows();
  // 61 x 61 pixels on the box's edges; the outline's bottom edge lies one row above y1.
  const int left = kBoardEdge + kBoxSize * selection.boxColumn;
  const int top = kBoardEdge + kBoxSize * selection.boxRow;
  draw_dashed_outline(left, top, left + kBoxSize, top + kBoxSize + 1, kDashLength, kDashLength, kOutlineBlue,
                      kOutlineYellow, kDashIntervalMs);
}

const RunImage* digit_glyph(int font, int digit) { return font_table[font][digit + '0' - kFontFirstCharacter]; }

}  // namespace

int prepare_board_rendering() {
  g_thick_run.fill(0xAAAAAAAA);
  g_thin_run.fill(0);
  if (g_cursor != nullptr) return 1;
  for (const RunImage* frame : cursor_frames)
    if (frame == nullptr) return 0;
  g_cursor = animation_new(cursor_frames, 45, kAnimationWrap, nullptr, nullptr, nullptr);
  return g_cursor != nullptr;
}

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
    if (cell_kind(s) == kCellGiven && solved >= 1 && solved <= 9) draw_image_2x(digit_glyph(0, solved), x, y);
    if (cell_kind(s) == kCellEntered && entered >= 1 && entered <= 9) draw_image_2x(digit_glyph(1, entered), x, y);
  }
}

void compose_frame() {
  fill_background();
  draw_grid();
  draw_scope(music_last_block());
  draw_cell_digits();
  if (update_selection()) draw_selection();
  draw_image(new_puzzle_button, 5, 5);
}
