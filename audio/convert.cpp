// The mix buffer's floats to the ring's 16-bit stereo words (see mixer.h). Its scratch row
// belongs to the thread that mixes; no other state.
#include <algorithm>
#include <array>
#include <cstring>

#include "audio/internal.h"
#include "audio/mixer.h"

namespace {

// Adding and taking away 1.5 x 2^23 leaves a float of magnitude below 2^22 rounded to the
// nearest integer, ties to even, in the current (default) rounding mode.
constexpr float kRoundingMagic = 12582912.0f;

// The rounded values of one block, left and right, before they are packed into words.
std::array<std::int32_t, 2 * kBlockFrames> rounded;

// Clipped first, so that the rounding never leaves the 16-bit range: 32767.6 clips to 32767,
// which is what it would round and clip to. The comparisons are written so that a NaN (which no
// voice mixes) fails the first and clips to -32768, at no cost, instead of reaching an undefined
// conversion.
inline std::int32_t to_sample(float value) {
  value = value > -32768.0f ? value : -32768.0f;
  value = value < 32767.0f ? value : 32767.0f;
  return static_cast<std::int32_t>((value + kRoundingMagic) - kRoundingMagic);
}

}  // namespace

// Two plain loops, so that the compiler turns both into vector code: each value clipped and
// rounded, then each pair packed into its word. Blocks longer than the mixer's are converted a
// block at a time.
void convert_block(std::uint32_t* destination, const float* source, std::int32_t frames) {
  if (destination == nullptr || source == nullptr) return;
  for (; frames > 0; frames -= kBlockFrames, source += 2 * kBlockFrames, destination += kBlockFrames) {
    const std::int32_t values = 2 * std::min(frames, kBlockFrames);
    for (std::int32_t k = 0; k < values; ++k) rounded[static_cast<std::size_t>(k)] = to_sample(source[k]);
    for (std::int32_t i = 0; i < values / 2; ++i) {
      std::uint64_t pair = 0;  // left in the low 32 bits, right in the high
      std::memcpy(&pair, &rounded[2 * static_cast<std::size_t>(i)], sizeof pair);
      destination[i] = static_cast<std::uint32_t>((pair & 0xFFFF) | ((pair >> 16) & 0xFFFF0000u));
    }
  }
}

void convert_sums(std::uint32_t* destination, const float* left, const float* right, std::int32_t frames) {
  for (std::int32_t i = 0; i < frames; ++i) {
    const auto low = static_cast<std::uint32_t>(to_sample(left[i])) & 0xFFFF;
    const auto high = static_cast<std::uint32_t>(to_sample(right[i])) << 16;
    destination[i] = high | low;
  }
}
