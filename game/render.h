// The game's frame: background, grid, scope, digits, and while the pointer is over the
// board the cursor, the hint rows and the selected box's crawling outline; the new-puzzle
// button in every frame.
//
// Drawing positions are fixed framebuffer pixels (game/geometry.h); only the background, the
// scope's height and the centring of the hint rows follow the framebuffer's size. Main thread
// only.
#pragma once

// Game start-up, once, after prepare_game_images and before the first frame: fills the
// line-colour runs and makes the cursor animation (9 frames, 45 ms each, wrapping).
// 1 on success, 0 when the cursor's frames are missing.
int prepare_board_rendering();

// Game start-up, once, after the loading frame and before the frame loop: the scope palette,
// the cursor animation, an empty board with the line-colour runs, then the first puzzle.
// 1 on success, 0 when the cursor could not be made (the game still runs, without it).
int prepare_game_board();

// The frame loop, once per frame after setting frame_time: draws the whole frame into the
// framebuffer (it also runs the board's selection update). Allocates nothing.
void compose_frame();

// Draws every given digit (font 0) and entered digit (font 1) of the board at double size,
// with the glyph's top left corner at (42 + 20 x column, 42 + 20 x row).
void draw_cell_digits();
