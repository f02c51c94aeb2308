// The process entry: everything happens in game_main, which returns only when start-up failed.
#include "game/startup.h"

int main() { return game_main(); }
