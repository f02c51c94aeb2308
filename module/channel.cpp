// Storage of the channel table and the empty instrument.
#include "module/channel.h"

const Instrument emptyInstrument{};

std::array<Channel, kMaxChannels> channels{};
