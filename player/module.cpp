// player/module.cpp: the process-wide voice table and the shared empty sample.
#include "player/module.h"

Sample emptySample{};

std::array<Voice, VOICE_COUNT> voices{};
