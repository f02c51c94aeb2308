// The game's one state record (game/internal.h). Main thread only.
#include "game/internal.h"

GameState game_state;
