// The volume and panning envelopes of an instrument, one tick at a time.
//
// An envelope is a list of points (x = tick, y = value 0..64) with an optional sustain point
// (held while the key is down) and an optional loop. Its running state lives in the channel
// (volEnv* and panEnv* fields). Runs on the thread that mixes.
//
// Instrument data is trusted only as far as the loader checks it: point counts are limited to
// the 12 points a file can store, loop and sustain indexes outside the list are ignored,
// y values are read as at most 64, and points whose x does not grow are passed at once instead
// of being waited for (so the value never runs away between them).
#pragma once

#include <cstdint>

#include "module/module.h"
#include "module/channel.h"

// The running state of one envelope: references into one channel's fields.
struct EnvelopeState {
  std::int32_t& tick;
  std::int32_t& point;
  std::int32_t& fixed;  // 16.16
  std::int32_t& value;
  std::int32_t& slope;  // 16.16 per tick
  std::uint8_t& done;
};

// One envelope of an instrument.
struct EnvelopeShape {
  const EnvelopePoint* points;
  std::int32_t count;
  std::uint8_t type;  // ENVELOPE_* bits
  std::uint8_t sustain;
  std::uint8_t loopStart;
  std::uint8_t loopEnd;
};

EnvelopeState volume_envelope_state(Channel* channel);
EnvelopeState panning_envelope_state(Channel* channel);
EnvelopeShape volume_envelope_shape(const Instrument* instrument);
EnvelopeShape panning_envelope_shape(const Instrument* instrument);

// One tick of one envelope; flag (UPDATE_VOLUME or UPDATE_PANNING) is added to the channel's
// updateFlags. The tick engine calls it while the envelope is on and not done.
void step_envelope(Channel* channel, EnvelopeState state, const EnvelopeShape& shape,
                   std::uint8_t flag);

// Effect Lxx: moves the volume envelope to the given tick. Does nothing unless the
// instrument's volume envelope is on. The panning envelope is not moved.
void set_volume_envelope_position(Channel* channel, const Instrument* instrument, std::int32_t tick);
