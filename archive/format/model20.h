// The adaptive state of the compressed format that the decoder keeps and the
// writer mirrors step by step: the match history (last match and the cache of four distances)
// and the audio predictors. Both sides update it through these functions only, so they cannot
// drift apart. Plain values; the thread of the operation that owns them.
#pragma once

#include <array>
#include <cstdint>

#include "archive/format/codes20.h"

// >>match history

struct MatchHistory {
  std::array<std::uint32_t, 4> cache{};  // a ring: the newest at counter - 1 (mod 4)
  std::uint32_t counter = 0;
  std::uint32_t lastDistance = 0;
  std::uint32_t lastLength = 0;

  // The cached distance k places back, k = 1 (the newest) to 4.
  std::uint32_t cached(std::uint32_t k) const { return cache[(counter - k) & 3]; }
  // One store per match: the ring's slots stay where they are.
  void push(std::uint32_t distance) { cache[counter++ & 3] = distance; }
  // A match other than "repeat the last one": it becomes the last and enters the cache.
  void remember(std::uint32_t distance, std::uint32_t length) {
    lastDistance = distance;
    lastLength = length;
    push(distance);
  }
};

// >>audio

// One byte channel's predictor: five weights over the last four deltas and the delta of the
// channel before, retuned every 32 bytes towards the one whose error sum is smallest.
struct AudioChannel {
  std::array<std::int32_t, 5> weight{};  // w1 to w5
  std::array<std::int32_t, 4> delta{};   // d1 to d4
  std::int32_t lastDelta = 0;
  std::array<std::uint32_t, 11> error{};
  std::uint32_t byteCount = 0;
  std::int32_t lastByte = 0;
};

struct AudioState {
  int channelCount = 1;  // 1 to 4
  int current = 0;       // the channel of the next byte
  std::int32_t channelDelta = 0;
  std::array<AudioChannel, kMaxChannels> channels{};
};

// First half of a byte: moves the channel's deltas on and returns the predicted byte.
inline std::uint32_t audio_predict(AudioChannel& v, std::int32_t channel_delta) {
  ++v.byteCount;
  v.delta[3] = v.delta[2];
  v.delta[2] = v.delta[1];
  v.delta[1] = v.lastDelta - v.delta[0];
  v.delta[0] = v.lastDelta;
  const std::int32_t sum = 8 * v.lastByte + v.weight[0] * v.delta[0] + v.weight[1] * v.delta[1] +
                           v.weight[2] * v.delta[2] + v.weight[3] * v.delta[3] + v.weight[4] * channel_delta;
  return static_cast<std::uint32_t>(sum >> 3) & 0xFF;
}

// Every 32nd byte of a channel: the weights move towards the smallest error sum.
void audio_retune(AudioChannel& v);

inline std::int32_t audio_signed_byte(std::uint32_t value) {
  return static_cast<std::int32_t>((value & 0xFF) ^ 0x80) - 0x80;
}
inline std::uint32_t audio_magnitude(std::int32_t value) {
  return static_cast<std::uint32_t>(value < 0 ? -value : value);
}

// Second half: the channel learns from the coded delta and the byte it stood for.
inline void audio_learn(AudioChannel& v, std::int32_t& channel_delta, std::uint32_t coded, std::uint32_t byte) {
  const std::int32_t i = audio_signed_byte(coded) * 8;
  const std::int32_t terms[5] = {v.delta[0], v.delta[1], v.delta[2], v.delta[3], channel_delta};
  v.error[0] += audio_magnitude(i);
  for (int k = 0; k < 5; ++k) {
    v.error[1 + 2 * k] += audio_magnitude(i - terms[k]);
    v.error[2 + 2 * k] += audio_magnitude(i + terms[k]);
  }
  channel_delta = v.lastDelta = audio_signed_byte(byte - static_cast<std::uint32_t>(v.lastByte));
  v.lastByte = static_cast<std::int32_t>(byte);
  if ((v.byteCount & 0x1F) == 0) audio_retune(v);
}

// The whole step as each side needs it.
inline std::uint8_t audio_decode_byte(AudioChannel& v, std::int32_t& channel_delta, std::uint32_t coded) {
  const std::uint32_t byte = (audio_predict(v, channel_delta) - coded) & 0xFF;
  audio_learn(v, channel_delta, coded, byte);
  return static_cast<std::uint8_t>(byte);
}
inline std::uint32_t audio_encode_byte(AudioChannel& v, std::int32_t& channel_delta, std::uint8_t byte) {
  const std::uint32_t coded = (audio_predict(v, channel_delta) - byte) & 0xFF;
  audio_learn(v, channel_delta, coded, byte);
  return coded;
}
