// The voice loop (see mixer.h): each of voices 0..63 resampled with linear interpolation into
// the block's sums, with its volume ramps, loop ends and stops. Runs on the thread that mixes.
//
// Trust model: the voices come from the sequencer, which keeps them inside their samples, but
// this loop does not rely on it. A voice found outside its sample is stopped, a step is limited
// to what the 8.24 form holds (below 256 frames per frame), and no frame is ever read outside a
// sample's data, whose length + 8 entries end with the loop guard and zeros.
//
// A pass mixes the frames up to the next event (the end of the loop or sample in the voice's
// direction, the end of a ramp, the end of the buffer), counted once before it, so the inner
// loops test nothing per frame. The one exception is a forward loop longer than the step: the
// reads go round it inside the pass (testing for its end only in the frames near it), as the
// end of a pass would, instead of ending a pass at every turn. Positions are signed 64-bit
// 32.32 values (P). Each frame clears P's lowest fraction bit before the step is added; reading
// at Q = P >> 1 (31 fraction bits), that makes the read positions an exact arithmetic
// progression, which is what the inner loops walk, and gives P after n frames in closed form.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/internal.h"
#include "audio/mixer.h"

namespace {

using Units = std::int64_t;  // 32.32 frames
constexpr std::uint64_t kLargestStep = (std::uint64_t{256} << 32) - 1;  // what 8.24 holds
constexpr Units kFarAway = Units{1} << 56;        // 2^24 frames: no end within one block
constexpr std::uint32_t kLongestSample = 1u << 30;  // frames; keeps every 32.32 sum in range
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
  const bool backward = voice.direction == PlayDirection::backward;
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
  // Most passes end far from the end: a product tells that without a division. (Frames are
  // counted in runs of at most 2^22, which keeps the product inside 64 bits.)
  const std::int32_t run = std::min<std::int32_t>(frames, 1 << 22);
  if (distance > run * (step + 1)) return run;
  const std::int64_t k = backward ? distance / (step + 1) + 1 : (distance + step - 1) / step;
  if (k > run) return run;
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
//
// Each pass is mixed in two plain loops over its frames: the reads (a frame's two neighbouring
// values come in one 32-bit read, d0 low and d1 high), which cannot run side by side, then the
// interpolation and the stereo sums, which the compiler turns into vector code. The scratch
// rows belong to the thread that mixes.

struct Scratch {
  alignas(16) std::array<std::uint32_t, kBlockFrames> pairs;
  // mix_voices' sums, added into the caller's interleaved buffer once every voice is in.
  alignas(16) std::array<float, kBlockFrames> left;
  alignas(16) std::array<float, kBlockFrames> right;
};
Scratch scratch;

// Where a pass reads: the data, the read position Q and its step per frame (31 fraction bits),
// and, for a forward loop that the pass may go round, the loop's end (an index) and length (in
// Q's units): a read position that crosses the end goes back by the length, as the loop end of
// a pass would take it. wraps counts the turns taken.
struct Walk {
  const std::int16_t* data;
  std::int64_t q;
  std::int64_t dq;
  std::int64_t wrapAt = INT64_MAX;  // no wrapping
  std::int64_t wrapBy = 0;
  std::int64_t wraps = 0;
};

// Reads the neighbouring values of n <= kBlockFrames frames into scratch.pairs and moves the
// walk on; returns the low 32 bits of the first read position, from which the fractions follow.
std::uint32_t read_pairs(Walk& walk, std::int32_t n) {
  std::uint32_t* pairs = scratch.pairs.data();
  const std::int16_t* data = walk.data;
  const std::int64_t dq = walk.dq;
  const std::int64_t wrap_at = walk.wrapAt;
  const auto first_low = static_cast<std::uint32_t>(walk.q);
  const auto read = [&](std::int32_t j, std::int64_t at) { std::memcpy(&pairs[j], data + (at >> 31), sizeof(std::uint32_t)); };
  std::int64_t at = walk.q;
  std::int32_t j = 0;
  // Four reads at a time while none of them, nor the position after them, reaches the loop's
  // end (always, without a loop to go round); one at a time, testing for the end, near it.
  const bool wraps = dq >= 0 && ((at + n * dq) >> 31) >= wrap_at;
  while (j < n) {
    if (j + 4 <= n && (!wraps || ((at + 4 * dq) >> 31) < wrap_at)) {
      read(j, at);
      read(j + 1, at + dq);
      read(j + 2, at + 2 * dq);
      read(j + 3, at + 3 * dq);
      at += 4 * dq;
      j += 4;
      continue;
    }
    read(j++, at);
    at += dq;
    if ((at >> 31) >= wrap_at) {  // the step is shorter than the loop: one turn at most
      at -= walk.wrapBy;
      ++walk.wraps;
    }
  }
  walk.q = at;
  return first_low;
}

// The interpolated value of a frame from its pair of values: low is its read position's low 32
// bits, whose 31 low bits are the fraction (the loop's turns, whole frames, leave them alone).
inline float interpolate(std::uint32_t pair, std::uint32_t low) {
  const float d0 = static_cast<float>(static_cast<std::int32_t>(pair << 16) >> 16);
  const float d1 = static_cast<float>(static_cast<std::int32_t>(pair) >> 16);
  const auto fraction = static_cast<std::int32_t>(low & 0x7FFFFFFFu);
  return d0 + static_cast<float>(fraction) * kFractionScale * (d1 - d0);
}

void add_steady(Walk& walk, std::int32_t n, float left, float right, Sums sums) {
  const auto low_step = static_cast<std::uint32_t>(walk.dq);
  const std::uint32_t* pairs = scratch.pairs.data();
  for (; n > 0; n -= kBlockFrames, sums.left += kBlockFrames, sums.right += kBlockFrames) {
    const std::int32_t part = std::min(n, kBlockFrames);
    std::uint32_t low = read_pairs(walk, part);
    float* to_left = sums.left;
    float* to_right = sums.right;
    for (std::int32_t j = 0; j < part; ++j, low += low_step) {
      const float value = interpolate(pairs[j], low);
      to_left[j] += value * left;
      to_right[j] += value * right;
    }
  }
}

// n <= kRampFrames frames whose gains grow by a step after each frame; the gains after the last
// frame come back in left and right.
void add_ramp(Walk& walk, std::int32_t n, float& left, float& right, float left_step, float right_step,
              Sums sums) {
  const auto low_step = static_cast<std::uint32_t>(walk.dq);
  const std::uint32_t* pairs = scratch.pairs.data();
  std::uint32_t low = read_pairs(walk, n);
  for (std::int32_t j = 0; j < n; ++j, low += low_step) {
    const float value = interpolate(pairs[j], low);
    const auto frame = static_cast<float>(j);
    sums.left[j] += value * (left + frame * left_step);
    sums.right[j] += value * (right + frame * right_step);
  }
  left += static_cast<float>(n) * left_step;
  right += static_cast<float>(n) * right_step;
}

// P after n >= 1 frames of the mixer's rule P = (P with its lowest bit cleared) +- step.
Units position_after(Units position, Units step, std::int32_t n, bool backward) {
  const Units base = position & ~Units{1};
  const Units odd = step & 1;
  return backward ? base - n * (step + odd) + odd : base + n * (step - odd) + odd;
}

void run_ramp(Voice& voice, Walk& walk, std::int32_t n, Sums sums) {
  constexpr float kCurrentScale = 1.0f / (256.0f * 255.0f);
  float left = static_cast<float>(voice.currentLeftLevel) * kCurrentScale;
  float right = static_cast<float>(voice.currentRightLevel) * kCurrentScale;
  add_ramp(walk, n, left, right, voice.leftRampStep, voice.rightRampStep, sums);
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

// Mixes n frames from the position and returns the position after them. With wrap_loop the
// voice goes round its forward loop inside the pass (the step is shorter than the loop).
Units mix_frames(Voice& voice, Units position, Units step, std::int32_t n, const Bounds& bounds, bool wrap_loop,
                 Sums sums) {
  const bool backward = voice.direction == PlayDirection::backward;
  Walk walk{voice.sample->data, position >> 1, backward ? -((step + 1) >> 1) : step >> 1};
  if (wrap_loop) {
    walk.wrapAt = bounds.end >> 32;
    walk.wrapBy = (bounds.end - bounds.start) >> 1;
  }
  if (voice.rampFramesLeft != 0) {
    run_ramp(voice, walk, n, sums);
  } else if (voice.leftLevel != 0 || voice.rightLevel != 0) {
    add_steady(walk, n, static_cast<float>(voice.leftLevel) * kLevelScale,
               static_cast<float>(voice.rightLevel) * kLevelScale, sums);
  } else if (wrap_loop) {
    // A voice at level 0 on both sides adds nothing: it only moves on, round its loop.
    const Units moved = position_after(position, step, n, false) - bounds.start;
    const Units span = bounds.end - bounds.start;
    return moved >= span ? bounds.start + moved % span : bounds.start + moved;
  }
  return position_after(position, step, n, backward) - walk.wraps * (bounds.end - bounds.start);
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
  if (voice.direction == PlayDirection::backward) {
    if (position >= bounds.start) return;
    along = 2 * span - 1 - (position - bounds.start);
  } else {
    if (position < bounds.end) return;
    along = position - bounds.start;
  }
  along %= 2 * span;
  voice.direction = along < span ? PlayDirection::forward : PlayDirection::backward;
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

void mix_voice(Voice& voice, Sums sums, std::int32_t frames) {
  while (frames > 0 && voice.sample != nullptr) {
    const Sample& sample = *voice.sample;
    const Bounds bounds = bounds_of(sample);
    Units position = position_of(voice);
    if (outside_its_sample(sample, position, bounds)) return stop(voice);
    if (voice.direction != PlayDirection::forward &&
        (voice.direction != PlayDirection::backward || sample.loopKind != LOOP_PING_PONG)) {
      voice.direction = PlayDirection::forward;  // only a ping-pong loop plays backwards
    }
    const Units step = step_of(voice);

    // A forward loop longer than the step is gone round inside the pass, as often as it comes.
    const bool wrap_loop = sample.loopKind == LOOP_FORWARD && voice.direction == PlayDirection::forward && step > 0 &&
                           position >= bounds.start && position < bounds.end && step < bounds.end - bounds.start;
    bool reaches_end = false;
    std::int32_t n = wrap_loop ? frames : frames_to_end(voice, position, bounds, step, frames, reaches_end);
    set_up_ramp(voice);
    if (voice.rampFramesLeft != 0 && voice.rampFramesLeft < n) {
      n = voice.rampFramesLeft;
      reaches_end = false;
    }
    if (n > 0) position = mix_frames(voice, position, step, n, bounds, wrap_loop, sums);
    if (reaches_end && !at_end(voice, position, bounds)) return;
    store_position(voice, position);
    sums.left += n;
    sums.right += n;
    frames -= n;
  }
}

}  // namespace

void mix_voices_into(Sums sums, std::int32_t frames) {
  if (frames <= 0) return;
  for (Voice& voice : std::span(voices).first(kMixedVoiceCount)) mix_voice(voice, sums, frames);
}

// A block's worth of frames at a time: every voice into the scratch sums, then the sums into
// the caller's buffer.
void mix_voices(float* out, std::int32_t frames) {
  if (out == nullptr) return;
  for (; frames > 0; frames -= kBlockFrames, out += 2 * kBlockFrames) {
    const std::int32_t part = std::min(frames, kBlockFrames);
    std::fill_n(scratch.left.begin(), part, 0.0f);
    std::fill_n(scratch.right.begin(), part, 0.0f);
    mix_voices_into({scratch.left.data(), scratch.right.data()}, part);
    for (std::int32_t j = 0; j < part; ++j) {
      out[2 * j] += scratch.left[static_cast<std::size_t>(j)];
      out[2 * j + 1] += scratch.right[static_cast<std::size_t>(j)];
    }
  }
}
