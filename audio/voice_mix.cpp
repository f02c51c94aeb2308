// The voice loop (see mixer.h): each of voices 0..63 resampled with linear interpolation into
// the float buffer, with its volume ramps, loop ends and stops. Runs on the thread that mixes.
//
// Trust model: the voices come from the sequencer, which keeps them inside their samples, but
// this loop does not rely on it. A voice found outside its sample is stopped, a step is limited
// to what the 8.24 form holds (below 256 frames per frame), and no frame is ever read outside a
// sample's data, whose length + 8 entries end with the loop guard and zeros.
//
// A pass mixes the frames up to the next event (the end of the loop or sample in the voice's
// direction, the end of a ramp, the end of the buffer), counted once before it, so the inner
// loops test nothing per frame. Positions are signed 64-bit 32.32 values (P). Each frame clears
// P's lowest fraction bit before the step is added; reading at Q = P >> 1 (31 fraction bits),
// that makes the read positions an exact arithmetic progression, which is what the inner loops
// walk, and gives P after n frames in closed form.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/mixer.h"

namespace {

using Units = std::int64_t;  // 32.32 frames
constexpr std::uint64_t kLargestStep = (std::uint64_t{256} << 32) - 1;  // what 8.24 holds
constexpr Units kFarAway = Units{1} << 56;        // 2^24 frames: no end within one block
constexpr std::uint32_t kLongestSample = 1u << 30;  // frames; keeps every 32.32 sum in range
constexpr std::int64_t kFractionMask = 0x7FFFFFFF;
constexpr float kFractionScale = 1.0f / 2147483648.0f;  // 2^-31
const float kLevelScale = 1.0f / 255.0f;
const float kRampFactor = 1.0f / static_cast<float>(kRampFrames);

// The voice's loop (or, without one, the whole sample) in 32.32 units.
struct Bounds {
  Units start, end, length;
};

Bounds bounds_of(const Sample& sample) {
  const Units start = Units{sample.loopStart} << 32;
  return {start, start + (Units{sample.loopLength} << 32), Units{sample.length} << 32};
}

Units position_of(const Voice& voice) { return Units{voice.position} << 32 | voice.positionFraction; }

void store_position(Voice& voice, Units position) {
  voice.position = static_cast<std::uint32_t>(position >> 32);
  voice.positionFraction = static_cast<std::uint32_t>(position);
}

Units step_of(const Voice& voice) {
  const std::uint64_t step = std::uint64_t{static_cast<std::uint32_t>(voice.step)} << 32 | voice.stepFraction;
  return static_cast<Units>(std::min(step, kLargestStep));
}

void stop(Voice& voice) {
  voice.sample = nullptr;
  voice.position = 0;
  voice.positionFraction = 0;
}

// A voice that cannot be played safely: no data, a loop the loader would not have made, or a
// position at or past the end of the sample.
bool outside_its_sample(const Sample& sample, Units position, const Bounds& bounds) {
  if (sample.data == nullptr || sample.length == 0 || sample.length > kLongestSample) return true;
  if (sample.loopStart > sample.length || sample.loopLength > sample.length - sample.loopStart) return true;
  return position < 0 || position >= bounds.length;
}

// >>events

// The frames this pass may mix before the voice reaches the end of its direction, or frames
// when no end comes first. 0 when it is there already. Every frame mixed reads inside the data:
// forwards a frame advances at most the step, backwards at most the step + 1 unit.
std::int32_t frames_to_end(const Voice& voice, Units position, const Bounds& bounds, Units step,
                           std::int32_t frames, bool& reaches_end) {
  const bool backward = voice.direction == 2;
  // Forwards the end is the loop's, unless the voice already plays beyond it (a start offset
  // past the loop end): then it is the sample's.
  const Units end = (position >> 32) > (bounds.end >> 32) ? bounds.length : bounds.end;
  const Units distance = backward ? position - bounds.start : end - position;
  reaches_end = false;
  if (distance < 0 || (!backward && distance == 0)) {
    reaches_end = true;
    return 0;
  }
  if (distance >= kFarAway || step == 0) return frames;
  const std::int64_t k = backward ? distance / (step + 1) + 1 : (distance + step - 1) / step;
  if (k > frames) return frames;
  reaches_end = true;
  return static_cast<std::int32_t>(k);
}

// Starts a ramp towards new levels, or goes on with the running one.
void set_up_ramp(Voice& voice) {
  if (voice.rampFramesLeft != 0 && voice.leftLevel == voice.lastLeftLevel && voice.rightLevel == voice.lastRightLevel) return;
  voice.lastLeftLevel = voice.leftLevel;
  voice.lastRightLevel = voice.rightLevel;
  const std::int32_t left_now = voice.currentLeftLevel >> 8;  // / 256, rounded down
  const std::int32_t right_now = voice.currentRightLevel >> 8;
  const bool left_moves = voice.leftLevel != left_now;
  const bool right_moves = voice.rightLevel != right_now;
  voice.leftRampStep = left_moves ? static_cast<float>(voice.leftLevel - left_now) * kLevelScale * kRampFactor : 0.0f;
  voice.rightRampStep = right_moves ? static_cast<float>(voice.rightLevel - right_now) * kLevelScale * kRampFactor : 0.0f;
  voice.rampFramesLeft = left_moves || right_moves ? kRampFrames : 0;
}

// >>inner loops: n >= 1 frames read at Q = q + j x dq (31 fraction bits)

float sample_at(const std::int16_t* data, std::int64_t q) {
  const std::int64_t index = q >> 31;
  const float d0 = data[index];
  const float d1 = data[index + 1];
  return d0 + static_cast<float>(q & kFractionMask) * kFractionScale * (d1 - d0);
}

// Frames at steady gains, in three plain loops over the whole pass, so that the compiler turns
// the last two into vector code: the reads (the only part that cannot run side by side; a
// frame's two neighbouring values come in one 32-bit read, d0 low and d1 high), the
// interpolation, and the stereo sums. The scratch rows belong to the thread that mixes.
struct Scratch {
  alignas(16) std::array<std::uint32_t, kBlockFrames> pairs;
  alignas(16) std::array<float, kBlockFrames> values;
};
Scratch scratch;

// At most a scratch row of frames.
void add_steady_part(const std::int16_t* data, std::int64_t q, std::int64_t dq, std::int32_t n, float left,
                     float right, float* out) {
  std::uint32_t* pairs = scratch.pairs.data();
  float* values = scratch.values.data();
  std::int64_t at = q;
  for (std::int32_t j = 0; j < n; ++j, at += dq) std::memcpy(&pairs[j], data + (at >> 31), sizeof(std::uint32_t));
  // The fractions are the low 31 bits of the positions: their low 32 bits wrap as the full ones carry.
  auto low = static_cast<std::uint32_t>(q);
  const auto low_step = static_cast<std::uint32_t>(dq);
  for (std::int32_t j = 0; j < n; ++j, low += low_step) {
    const float d0 = static_cast<float>(static_cast<std::int32_t>(pairs[j] << 16) >> 16);
    const float d1 = static_cast<float>(static_cast<std::int32_t>(pairs[j]) >> 16);
    const auto fraction = static_cast<std::int32_t>(low & 0x7FFFFFFFu);
    values[j] = d0 + static_cast<float>(fraction) * kFractionScale * (d1 - d0);
  }
  for (std::int32_t j = 0; j < n; ++j) {
    out[2 * j] += values[j] * left;
    out[2 * j + 1] += values[j] * right;
  }
}

void add_steady(const std::int16_t* data, std::int64_t q, std::int64_t dq, std::int32_t n, float left,
                float right, float* out) {
  constexpr std::int32_t kPart = kBlockFrames;
  for (; n > 0; n -= kPart, q += kPart * dq, out += 2 * kPart) {
    add_steady_part(data, q, dq, std::min(n, kPart), left, right, out);
  }
}

// Returns the gains after the last frame.
void add_ramp(const std::int16_t* data, std::int64_t q, std::int64_t dq, std::int32_t n, float& left,
              float& right, float left_step, float right_step, float* out) {
  for (std::int32_t j = 0; j < n; ++j, q += dq, out += 2) {
    const float s = sample_at(data, q);
    out[0] += s * left;
    out[1] += s * right;
    left += left_step;
    right += right_step;
  }
}

// P after n >= 1 frames of the mixer's rule P = (P with its lowest bit cleared) +- step.
Units position_after(Units position, Units step, std::int32_t n, bool backward) {
  const Units base = position & ~Units{1};
  const Units odd = step & 1;
  return backward ? base - n * (step + odd) + odd : base + n * (step - odd) + odd;
}

// Mixes n frames from the position and returns the position after them.
Units mix_frames(Voice& voice, Units position, Units step, std::int32_t n, float* out) {
  const bool backward = voice.direction == 2;
  const std::int64_t q = position >> 1;
  const std::int64_t dq = backward ? -((step + 1) >> 1) : step >> 1;
  const std::int16_t* data = voice.sample->data;
  if (voice.rampFramesLeft == 0) {
    // A voice at level 0 on both sides adds nothing: it only moves on (and still loops).
    if (voice.leftLevel != 0 || voice.rightLevel != 0) {
      add_steady(data, q, dq, n, static_cast<float>(voice.leftLevel) * kLevelScale,
                 static_cast<float>(voice.rightLevel) * kLevelScale, out);
    }
  } else {
    constexpr float kCurrentScale = 1.0f / (256.0f * 255.0f);
    float left = static_cast<float>(voice.currentLeftLevel) * kCurrentScale;
    float right = static_cast<float>(voice.currentRightLevel) * kCurrentScale;
    add_ramp(data, q, dq, n, left, right, voice.leftRampStep, voice.rightRampStep, out);
    voice.currentLeftLevel = static_cast<std::int32_t>(std::lround(left * 255.0f * 256.0f));
    voice.currentRightLevel = static_cast<std::int32_t>(std::lround(right * 255.0f * 256.0f));
    voice.rampFramesLeft -= n;
    if (voice.rampFramesLeft <= 0) {
      voice.rampFramesLeft = 0;
      voice.leftRampStep = voice.rightRampStep = 0.0f;
      voice.currentLeftLevel = voice.leftLevel * 256;
      voice.currentRightLevel = voice.rightLevel * 256;
    }
  }
  return position_after(position, step, n, backward);
}

// >>loop ends

// Folds a position that has crossed an end of a ping-pong loop back into it: along the
// unfolded loop, [0, L) runs forwards from the start and [L, 2L) backwards from the end, so a
// crossing by any distance takes one remainder. A crossing by d reflects to 2 x end - P - 2^-32
// or 2 x start - P - 2^-32, as the tracker's reflection does; a position that has not crossed
// stays as it is.
void reflect(Voice& voice, Units& position, const Bounds& bounds) {
  const Units span = bounds.end - bounds.start;
  Units along = 0;
  if (voice.direction == 2) {
    if (position >= bounds.start) return;
    along = 2 * span - 1 - (position - bounds.start);
  } else {
    if (position < bounds.end) return;
    along = position - bounds.start;
  }
  along %= 2 * span;
  voice.direction = along < span ? 1 : 2;
  position = along < span ? bounds.start + along : bounds.start + (2 * span - 1 - along);
}

// At the end of a pass that reached the end: a forward loop takes the position back by whole
// loop lengths (one remainder, however far it went), a ping-pong loop reflects, anything else
// stops. False when the voice stopped.
bool at_end(Voice& voice, Units& position, const Bounds& bounds) {
  const Units span = bounds.end - bounds.start;
  const std::uint8_t kind = voice.sample->loopKind;
  if ((kind != LOOP_FORWARD && kind != LOOP_PING_PONG) || span <= 0) {
    stop(voice);
    return false;
  }
  if (kind == LOOP_PING_PONG) {
    reflect(voice, position, bounds);
  } else if (position >= bounds.end) {
    position = bounds.start + (position - bounds.start) % span;
  }
  return true;
}

void mix_voice(Voice& voice, float* out, std::int32_t frames) {
  while (frames > 0 && voice.sample != nullptr) {
    const Sample& sample = *voice.sample;
    const Bounds bounds = bounds_of(sample);
    Units position = position_of(voice);
    if (outside_its_sample(sample, position, bounds)) return stop(voice);
    if (voice.direction != 1 && (voice.direction != 2 || sample.loopKind != LOOP_PING_PONG)) voice.direction = 1;
    const Units step = step_of(voice);

    bool reaches_end = false;
    std::int32_t n = frames_to_end(voice, position, bounds, step, frames, reaches_end);
    set_up_ramp(voice);
    if (voice.rampFramesLeft != 0 && voice.rampFramesLeft < n) {
      n = voice.rampFramesLeft;
      reaches_end = false;
    }
    if (n > 0) position = mix_frames(voice, position, step, n, out);
    if (reaches_end && !at_end(voice, position, bounds)) return;
    store_position(voice, position);
    out += 2 * static_cast<std::ptrdiff_t>(n);
    frames -= n;
  }
}

}  // namespace

void mix_voices(float* out, std::int32_t frames) {
  if (out == nullptr || frames <= 0) return;
  for (std::int32_t v = 0; v < kMixedVoiceCount; ++v) mix_voice(voices[static_cast<std::size_t>(v)], out, frames);
}
