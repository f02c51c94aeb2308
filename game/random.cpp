// The random seam: rand() by default, a test's function when one is set.
#include "game/random.h"

#include <cstdlib>

namespace {
int c_library_rand() { return std::rand(); }
RandomSource g_source = c_library_rand;
}  // namespace

int game_rand() { return g_source(); }

void game_srand(unsigned seed) { std::srand(seed); }

void set_random_source(RandomSource source) { g_source = source != nullptr ? source : c_library_rand; }
