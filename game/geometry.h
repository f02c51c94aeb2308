// Where the game's things sit on the framebuffer, in pixels: named once, used by the input
// handlers and the frame alike. Constants only.
#pragma once

// The board spans kBoardEdge .. kBoardFar on both axes: 9 cells of kCellSize, boxes of 3 cells.
inline constexpr int kBoardEdge = 40;
inline constexpr int kCellSize = 20;
inline constexpr int kBoxSize = 3 * kCellSize;
inline constexpr int kBoardFar = kBoardEdge + 9 * kCellSize;  // 220
// Digits and the cursor sit this far inside their cell.
inline constexpr int kCellInset = 2;

// The new-puzzle button is drawn with its top left corner here; a click strictly inside the
// box (kButtonLeft, kButtonRight) x (kButtonTop, kButtonBottom) makes a new puzzle.
inline constexpr int kButtonX = 5, kButtonY = 5;
inline constexpr int kButtonLeft = 5, kButtonRight = 20, kButtonTop = 5, kButtonBottom = 18;

// Whether the point lies strictly inside the board (its edges count as outside).
constexpr bool inside_board(int x, int y) {
  return x > kBoardEdge && x < kBoardFar && y > kBoardEdge && y < kBoardFar;
}
