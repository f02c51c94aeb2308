// The mix buffer's floats to the ring's 16-bit stereo words (see mixer.h). No state; any thread.
#include "audio/mixer.h"

namespace {

// Adding and taking away 1.5 x 2^23 leaves a float of magnitude below 2^22 rounded to the
// nearest integer, ties to even, in the current (default) rounding mode.
constexpr float kRoundingMagic = 12582912.0f;

// Clipped first, so that the rounding never leaves the 16-bit range: 32767.6 clips to 32767,
// which is what it would round and clip to. Written so that a NaN clips to -32768.
std::int32_t to_sample(float value) {
  float clipped = value > -32768.0f ? value : -32768.0f;
  clipped = clipped < 32767.0f ? clipped : 32767.0f;
  return static_cast<std::int32_t>((clipped + kRoundingMagic) - kRoundingMagic);
}

}  // namespace

void convert_block(std::uint32_t* destination, const float* source, std::int32_t frames) {
  if (destination == nullptr || source == nullptr || frames <= 0) return;
  for (std::int32_t i = 0; i < frames; ++i) {
    const std::uint32_t left = static_cast<std::uint32_t>(to_sample(source[2 * i])) & 0xFFFF;
    const std::uint32_t right = static_cast<std::uint32_t>(to_sample(source[2 * i + 1])) & 0xFFFF;
    destination[i] = right << 16 | left;
  }
}
