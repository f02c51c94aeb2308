// A mixer written the plain way, one frame at a time, for the mixer's tests to hold the real one
// against: it reads a voice at P with linear interpolation, adds the value with each side's
// gain, moves P by the step (P's lowest fraction bit cleared first) and handles an end as soon
// as P crosses it. A level change starts a ramp of kRampFrames frames on each side, from that
// side's own current level; a ramp that runs on continues with its stored steps. It keeps no
// state of its own: everything is in the Voice, as in the real mixer. Tests only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "audio/mixer.h"
#include "module/module.h"

namespace reference {

// One side of the stereo output: its gain now and its change per frame while a ramp runs.
struct Side {
  double gain;
  double step;
};

// Sets up the sides' ramps for one call, as the mixer does at the start of a pass; the number
// of ramp frames to go (0: steady levels).
inline std::int32_t set_up_ramp(Voice& v, Side& left, Side& right) {
  const auto side = [](std::int32_t level, std::int32_t current, float stored_step, bool continues) {
    if (continues) return Side{current / (256.0 * 255.0), stored_step};
    const std::int32_t now = current >> 8;
    return Side{current / (256.0 * 255.0), level != now ? (level - now) / 255.0 / kRampFrames : 0.0};
  };
  const bool continues = v.rampFramesLeft != 0 && v.leftLevel == v.lastLeftLevel && v.rightLevel == v.lastRightLevel;
  left = side(v.leftLevel, v.currentLeftLevel, v.leftRampStep, continues);
  right = side(v.rightLevel, v.currentRightLevel, v.rightRampStep, continues);
  v.lastLeftLevel = v.leftLevel;
  v.lastRightLevel = v.rightLevel;
  if (continues) return v.rampFramesLeft;
  if (left.step == 0.0 && right.step == 0.0) return 0;
  return kRampFrames;
}

// Moves P one frame on; false when the voice stops (it reached the end of a sample without a
// loop). P is 32.32 in a signed 64-bit word. Forwards the end is the loop's: the sequencer never
// starts a voice beyond it.
inline bool advance(Voice& v, std::int64_t& p, std::int64_t step) {
  const Sample& s = *v.sample;
  const std::int64_t start = std::int64_t{s.loopStart} << 32;
  const std::int64_t end = start + (std::int64_t{s.loopLength} << 32);
  const std::int64_t base = p & ~std::int64_t{1};
  p = v.direction == PlayDirection::backward ? base - step : base + step;
  for (;;) {  // a step longer than a ping-pong loop reflects more than once
    if (v.direction == PlayDirection::forward && p >= end) {
      if (s.loopKind == LOOP_FORWARD) {
        p = start + (p - start) % (end - start);
      } else if (s.loopKind == LOOP_PING_PONG) {
        p = 2 * end - p - 1;
        v.direction = PlayDirection::backward;
        continue;
      } else {
        return false;
      }
    } else if (v.direction == PlayDirection::backward && p < start) {
      p = 2 * start - p - 1;
      v.direction = PlayDirection::forward;
      continue;
    }
    return true;
  }
}

// Adds frames frames of the voice into out (interleaved left, right) and moves the voice on:
// its position and direction, its ramp, and its sample (null once it stopped).
inline void mix_voice(Voice& v, std::span<float> out, std::int32_t frames) {
  if (v.sample == nullptr) return;
  const Sample& s = *v.sample;
  std::int64_t p = std::int64_t{v.position} << 32 | v.positionFraction;
  if (s.data == nullptr || p >= std::int64_t{s.length} << 32) {
    v.sample = nullptr;
    v.position = v.positionFraction = 0;
    return;
  }
  if (v.direction != PlayDirection::backward || s.loopKind != LOOP_PING_PONG) v.direction = PlayDirection::forward;
  const std::int64_t step = static_cast<std::int64_t>(
      std::min((std::uint64_t{static_cast<std::uint32_t>(v.step)} << 32 | v.stepFraction), (std::uint64_t{256} << 32) - 1));
  Side left{}, right{};
  std::int32_t ramp = set_up_ramp(v, left, right);
  const bool ramped = ramp > 0;
  if (!ramped) left.gain = v.leftLevel / 255.0, right.gain = v.rightLevel / 255.0;
  bool playing = true;
  for (std::int32_t f = 0; f < frames && playing; ++f) {
    const auto index = static_cast<std::size_t>(p >> 32);
    const double d0 = s.data[index], d1 = s.data[index + 1];
    const double value = d0 + static_cast<double>((p & 0xFFFFFFFF) >> 1) / 2147483648.0 * (d1 - d0);
    out[2 * static_cast<std::size_t>(f)] += static_cast<float>(value * left.gain);
    out[2 * static_cast<std::size_t>(f) + 1] += static_cast<float>(value * right.gain);
    if (ramp > 0) {
      left.gain += left.step;
      right.gain += right.step;
      if (--ramp == 0) left.gain = v.leftLevel / 255.0, right.gain = v.rightLevel / 255.0;
    }
    playing = advance(v, p, step);
  }
  if (ramped) {  // where the ramp got to, or its end
    v.rampFramesLeft = ramp;
    v.leftRampStep = ramp > 0 ? static_cast<float>(left.step) : 0.0f;
    v.rightRampStep = ramp > 0 ? static_cast<float>(right.step) : 0.0f;
    v.currentLeftLevel = static_cast<std::int32_t>(std::lround(left.gain * 255 * 256));
    v.currentRightLevel = static_cast<std::int32_t>(std::lround(right.gain * 255 * 256));
  }
  if (!playing) {
    v.sample = nullptr;
    p = 0;
  }
  v.position = static_cast<std::uint32_t>(p >> 32);
  v.positionFraction = static_cast<std::uint32_t>(p);
}

}  // namespace reference
