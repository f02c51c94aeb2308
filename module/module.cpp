// The process-wide voice table and the shared empty sample.
#include "module/module.h"

Sample emptySample{};

std::array<Voice, kVoiceCount> voices{};
