// The program's sound format, the one place where it is fixed: 44,100 frames per second of
// 16-bit signed stereo. The sequencer's tick length and voice steps, the mixer's ramps and
// the wave-output device all derive from it. Constants only.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kOutputRate = 44100;         // frames per second
inline constexpr std::int32_t kOutputChannels = 2;         // left, then right
inline constexpr std::int32_t kOutputBitsPerSample = 16;   // signed, little-endian
inline constexpr std::int32_t kOutputBytesPerFrame = kOutputChannels * kOutputBitsPerSample / 8;
