// archive/model.cpp: the audio predictor's learning step (see model.h). No state of its own.
#include "archive/model.h"

#include <cstdlib>

namespace {

std::int32_t signed_byte(std::uint32_t value) { return static_cast<std::int32_t>((value & 0xFF) ^ 0x80) - 0x80; }

// Every 32nd byte: the smallest error sum (the lowest index on ties) nudges one weight; index
// 2k + 1 lowers weight k, 2k + 2 raises it, each within -16 to 16. The sums start again.
void retune(AudioChannel& v) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < v.error.size(); ++i) {
    if (v.error[i] < v.error[best]) best = i;
  }
  v.error.fill(0);
  if (best == 0) return;
  std::int32_t& weight = v.weight[(best - 1) / 2];
  if (best % 2 == 1) {
    if (weight >= -16) --weight;
  } else {
    if (weight < 16) ++weight;
  }
}

}  // namespace

void audio_learn(AudioChannel& v, std::int32_t& channel_delta, std::uint32_t coded, std::uint32_t byte) {
  const std::int32_t i = signed_byte(coded) * 8;
  const std::int32_t terms[5] = {v.delta[0], v.delta[1], v.delta[2], v.delta[3], channel_delta};
  v.error[0] += static_cast<std::uint32_t>(std::abs(i));
  for (int k = 0; k < 5; ++k) {
    v.error[1 + 2 * k] += static_cast<std::uint32_t>(std::abs(i - terms[k]));
    v.error[2 + 2 * k] += static_cast<std::uint32_t>(std::abs(i + terms[k]));
  }
  channel_delta = v.lastDelta = signed_byte(byte - static_cast<std::uint32_t>(v.lastByte));
  v.lastByte = static_cast<std::int32_t>(byte);
  if ((v.byteCount & 0x1F) == 0) retune(v);
}
