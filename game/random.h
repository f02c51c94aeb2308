// The game's one source of randomness.
//
// The program draws every random value (the seed's two values, the archive pick, the puzzle
// generator) from the C library's rand(), seeded once at start-up. Everything goes through
// this seam so that a test can feed an exact sequence. Main thread only.
#pragma once

using RandomSource = int (*)();

// The next value of the current source (rand() unless a test has replaced it).
int game_rand();

// Seeds the C library's generator (srand).
void game_srand(unsigned seed);

// Replaces the source; null puts rand() back.
void set_random_source(RandomSource source);
