// sequencer/channel.cpp: storage of the channel table and the empty instrument.
#include "sequencer/channel.h"

const Instrument emptyInstrument{};

std::array<Channel, MAX_CHANNELS> channels{};
