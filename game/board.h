// The Sudoku board: the solution, what the player sees and entered, the selected cell and the
// hint marks around it, and the game's two input handlers (new-puzzle click, digit wheel).
//
// Owns the board and its hint arrays; the selection lives in the game's state record
// (game/internal.h). Main thread only: the handlers run inside the display's event pump,
// update_selection inside the frame composition, between frames.
//
// Cell index = row x 9 + column, rows and columns 0 to 8.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr int kCellCount = 81;

// The board's 256 bytes: solution at 0..80, cell_state at 128..208, the rest always 0.
inline constexpr std::size_t kBoardBytes = 256;
inline constexpr std::size_t kSolutionOffset = 0;
inline constexpr std::size_t kCellStateOffset = 128;
extern std::array<std::uint8_t, kBoardBytes> board;

// A cell_state byte: the kind in the low 4 bits, the entered digit (kind 2 only) in the high 4.
inline constexpr std::uint8_t kCellEmpty = 0;
inline constexpr std::uint8_t kCellGiven = 1;    // shows the cell's solution digit
inline constexpr std::uint8_t kCellEntered = 2;  // shows the digit in the high 4 bits
inline constexpr std::uint8_t cell_kind(std::uint8_t state) { return state & 0x0F; }
inline constexpr int entered_digit(std::uint8_t state) { return state >> 4; }

// Views into board: the digit 1..9 of every cell of the completed grid, and every cell's state.
// The generator writes them; the input handlers, the hint marks and the frame read them.
std::span<std::uint8_t, kCellCount> board_solution();
std::span<std::uint8_t, kCellCount> board_cell_state();

// No cell selected yet: the pointer has not entered the board since start-up.
inline constexpr std::int32_t kNoCellSelected = 255;

// hint_marks[d] for digit d (index 0 unused): what the player can see of d around the cell.
inline constexpr std::int32_t kHintFree = 0;     // not seen around the selected cell
inline constexpr std::int32_t kHintGiven = 1;    // given in the selected cell's box
inline constexpr std::int32_t kHintEntered = 2;  // entered by the player in that box
inline constexpr std::int32_t kHintInLine = 3;  // in the selected cell's row or column
extern std::array<std::int32_t, 10> hint_marks;

// The four hint texts: position d - 1 holds '0' + d when digit d has the row's mark, else a
// space; position 9 ends the text. Order: A (given in box), B (entered in box), C (in line),
// D (free).
enum HintRow { kHintRowA, kHintRowB, kHintRowC, kHintRowD };
extern std::array<std::array<char, 10>, 4> hint_rows;

// Game start-up calls this once before the first puzzle, tests before each case: an empty
// board, nothing selected, hints clean.
void reset_board();

// The on_button_down hook (button -1 left, 0 middle, 1 right): a left click on the new-puzzle
// button (5 < x < 20, 5 < y < 18) makes a new puzzle.
void on_new_puzzle_click(int button);

// The on_wheel hook (0 turned away from the user, 1 towards): steps the selected cell's digit
// up (to 9 at most) or down (to empty). Given cells do not change.
void on_digit_wheel(int direction);

// The frame composition calls this once per frame before it draws the selection: turns the
// pointer (mouse_x, mouse_y) into the selected cell and refreshes the hint marks and rows.
// Returns 1 while the pointer is over the board (40 < x < 220, 40 < y < 220), else 0.
int update_selection();

// Asks for the hint marks to be recomputed at the next frame.
void mark_hints_dirty();
