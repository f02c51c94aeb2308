// The random seam: rand() by default, a test's function when one is set.
#include "game/random.h"

#include <cstdlib>

#include "game/internal.h"

int game_rand() {
  const RandomSource source = game_state.randomSource;
  return source != nullptr ? source() : std::rand();
}

void game_srand(unsigned seed) { std::srand(seed); }

void set_random_source(RandomSource source) { game_state.randomSource = source; }
