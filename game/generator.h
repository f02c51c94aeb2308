// The puzzle generator: a random complete grid, then a random set of givens in every box.
//
// Writes the whole board (game/board.h). Every random value comes from game_rand(), in a
// fixed order, so a seeded rand() always gives the same puzzle. Main thread only: start-up
// runs it before the first frame, the new-puzzle click between two frames.
#pragma once

// Start-up (once, before the first frame) and the new-puzzle click. Makes a new puzzle: solution holds a valid grid, cell_state 1 for the givens (21 to 31,
// 0 to 5 per box, at most two boxes below 3 and at most two above 3) and 0 elsewhere; every
// other board byte is 0. Returns the number of attempts the grid took (at least 1).
int generate_puzzle();
