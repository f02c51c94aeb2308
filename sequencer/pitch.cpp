// The period formulas and the modulation waveforms.
// Runs on the thread that mixes.
#include "sequencer/pitch.h"

#include <cmath>
#include <cstdlib>

namespace {

// The Amiga period table's formula: 13.375 x 2^((132 - k) / 12), truncated. P(48) = 1712.
std::int32_t amiga_base_period(std::int32_t k) {
  // The exponent gives one octave per 12 keys, and the cast truncates: k = 60 gives 13.375 x 2^6 =
  // 856, half of P(48).
  return static_cast<std::int32_t>(13.375 * std::pow(2.0, (132 - k) / 12.0));
}

// Magnitude 0..255 of a sine over a 64-step phase -32..31 (vibrato and tremolo sine).
std::int32_t sine_64(std::int32_t phase) {
  return static_cast<std::int32_t>(std::fabs(std::sin(2 * phase * 3.141592 / 64) * 256));
}

// Magnitude of the vibrato/tremolo waveforms. waveform: 0 sine, 1 ramp, 2 square.
std::int32_t wave_magnitude(std::int32_t waveform, std::int8_t phase) {
  // Ramp: phase 5 gives 8 x 5 = 40, and phase -27 (whose low five bits are 5) gives 255 - 40 =
  // 215, so the ramp rises across the negative half and falls across the positive one.
  if (waveform == 1) {
    auto ramp = static_cast<std::uint8_t>(8 * (phase & 31));
    return phase < 0 ? 255 - ramp : ramp;
  }
  if (waveform == 2) return 255;
  return sine_64(phase);
}

// Phase -32..31 moved on by speed (a result above 31 comes round to the negative half).
std::int8_t advance_phase(std::int8_t phase, std::uint8_t speed) {
  // Going through uint8_t keeps the sum in eight bits: phase 30 with speed 4 gives 34, which comes
  // round to 34 - 64 = -30.
  auto next = static_cast<std::int8_t>(static_cast<std::uint8_t>(phase + speed));
  return next > 31 ? static_cast<std::int8_t>(next - 64) : next;
}

// q is a phase 0..255 and the result is about -64..64: sine (0), square (1), and ramps falling (2)
// and rising (3). For example, q = 64 gives -32 for type 2 and +32 for type 3.
std::int32_t auto_vibrato_wave(std::uint8_t type, std::int32_t q) {
  constexpr float pi = 3.141592f;
  switch (type) {
    case 0: return static_cast<std::int32_t>(std::sin(2 * q * static_cast<double>(pi) / 256) * 64);
    case 1: return q < 128 ? 64 : -64;
    case 2: return (128 - ((q + 128) % 256)) >> 1;
    case 3: return (128 - ((384 - q) % 256)) >> 1;
    default: return 0;
  }
}

}  // namespace

std::int32_t linear_period(std::int32_t note, std::int32_t finetune) {
  // Note 48 with finetune 0 gives 7680 - 3072 = 4608, the linear reference period.
  return 7680 - 64 * note - finetune / 2;
}

std::int32_t amiga_period(std::int32_t note, std::int32_t finetune) {
  const std::int32_t base = amiga_base_period(note);
  // A negative finetune interpolates towards the note below. For note 0 it takes the other branch,
  // using the gap to note 1 with a negative factor.
  if (finetune < 0 && note != 0) {
    return base - ((base - amiga_base_period(note - 1)) * -finetune) / 128;
  }
  // Note 48 with finetune 64: P(49) truncates to 1615, and (1615 - 1712) x 64 / 128 truncates to
  // -48, giving 1664.
  return base + ((amiga_base_period(note + 1) - base) * finetune) / 128;
}

std::int32_t note_period(const ModuleContext* context, std::int32_t note, std::int32_t finetune) {
  return (context->flags & MODULE_LINEAR_FREQUENCIES) ? linear_period(note, finetune)
                                                      : amiga_period(note, finetune);
}

std::int32_t clamp_period(std::int64_t period) {
  if (period > kPeriodLimit) return kPeriodLimit;
  if (period < -kPeriodLimit) return -kPeriodLimit;
  return static_cast<std::int32_t>(period);
}

void apply_vibrato(Channel* channel) {
  const std::int8_t p = channel->vibratoPosition;
  const std::int32_t waveform = channel->waveControl & 3;
  // Waveform 3 is a square for the vibrato (and a sine for the tremolo).
  const std::int32_t a = wave_magnitude(waveform == 3 ? 2 : waveform, p);
  // With sine peak 255 and depth 15: 255 x 15 >> 7 = 29, times 4 = 116. The positive half of the
  // phase lowers the period (raises the pitch).
  const std::int32_t d = 4 * ((a * channel->vibratoDepth) >> 7);
  channel->periodDelta = p >= 0 ? -d : d;
  channel->updateFlags |= UPDATE_PITCH;
}

void vibrato_advance(Channel* channel) {
  channel->vibratoPosition = advance_phase(channel->vibratoPosition, channel->vibratoSpeed);
}

void apply_tremolo(Channel* channel) {
  const std::int8_t p = channel->tremoloPosition;
  const std::int32_t waveform = (channel->waveControl >> 4) & 3;
  const std::int32_t a = wave_magnitude(waveform == 3 ? 0 : waveform, p);
  std::int32_t d = (a * channel->tremoloDepth) >> 6;
  if (p >= 0) {
    // The offset is cut so that volume plus offset stays in 0..64: volume 50 with d = 31 on the
    // positive half gives d = 14.
    if (channel->volume + d > 64) d = 64 - channel->volume;
    channel->volumeDelta = d;
  } else {
    if (channel->volume - d < 0) d = channel->volume;
    channel->volumeDelta = -d;
  }
  channel->tremoloPosition = advance_phase(p, channel->tremoloSpeed);
  channel->updateFlags |= UPDATE_VOLUME;
}

void apply_auto_vibrato(Channel* channel, const Instrument* instrument) {
  std::int32_t a = auto_vibrato_wave(instrument->vibratoType, channel->autoVibratoPosition);
  a *= instrument->vibratoDepth;
  // The sweep fades the depth in: a counter of 5 out of a sweep of 10 halves a. With sweep 0 the
  // full depth applies at once.
  if (instrument->vibratoSweep != 0) a = (a * channel->autoVibratoSweep) / instrument->vibratoSweep;
  channel->periodDelta += a >> 6;
  if (++channel->autoVibratoSweep > instrument->vibratoSweep) {
    channel->autoVibratoSweep = instrument->vibratoSweep;
  }
  channel->autoVibratoPosition += instrument->vibratoRate;
  // The phase wraps to 0..255, for example 250 + 10 = 260 becomes 4.
  if (channel->autoVibratoPosition > 255) channel->autoVibratoPosition -= 256;
  channel->updateFlags |= UPDATE_PITCH;
}
