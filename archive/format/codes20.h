// The fixed numbers of the RAR 2.0 compressed format that the decoder and the
// writer share: the window, the symbol alphabets and the rows of the length, distance and
// short-distance tables. Constants only.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::uint32_t kWindowSize = 0x100000;  // 1 MB, circular
inline constexpr std::uint32_t kWindowMask = kWindowSize - 1;
// The longest match one symbol can make (the longest length row with both distance bonuses).
inline constexpr std::uint32_t kMaxMatch = 260;

// Alphabet sizes. The main alphabet: 0-255 literals, 256 repeat the last match, 257-260 a
// distance from the cache, 261-268 a short distance of length 2, 269 new tables, 270-297 a
// match with a length row.
inline constexpr int kMainSymbols = 298;
inline constexpr int kDistanceSymbols = 48;
inline constexpr int kRepeatLengthSymbols = 28;
inline constexpr int kBitLengthSymbols = 19;
inline constexpr int kAudioSymbols = 257;  // 0-255 coded deltas, 256 new tables
inline constexpr int kMaxChannels = 4;
inline constexpr int kLzTableSize = kMainSymbols + kDistanceSymbols + kRepeatLengthSymbols;  // 374
inline constexpr int kAllTablesSize = kAudioSymbols * kMaxChannels;                           // 1028

inline constexpr int kRepeatLast = 256;
inline constexpr int kCacheFirst = 257;
inline constexpr int kShortFirst = 261;
inline constexpr int kTableSwitch = 269;
inline constexpr int kMatchFirst = 270;
inline constexpr int kAudioTableSwitch = 256;

// Code lengths of a table are 0 to 15 (0: the symbol has no code).
inline constexpr int kMaxCodeLength = 15;

namespace codes_detail {
template <std::size_t N>
constexpr std::array<std::uint32_t, N> bases_of(const std::array<std::uint8_t, N>& bits) {
  std::array<std::uint32_t, N> bases{};
  std::uint32_t base = 0;
  for (std::size_t i = 0; i < N; ++i) {
    bases[i] = base;
    base += std::uint32_t{1} << bits[i];
  }
  return bases;
}
constexpr std::array<std::uint8_t, kDistanceSymbols> distance_bits() {
  std::array<std::uint8_t, kDistanceSymbols> bits{};
  for (int row = 0; row < kDistanceSymbols; ++row) {
    bits[row] = static_cast<std::uint8_t>(row < 4 ? 0 : row < 34 ? (row - 2) / 2 : 16);
  }
  return bits;
}
}  // namespace codes_detail

inline constexpr std::array<std::uint8_t, 28> kLengthBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                              2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr auto kLengthBase = codes_detail::bases_of(kLengthBits);
inline constexpr auto kDistanceBits = codes_detail::distance_bits();
inline constexpr auto kDistanceBase = codes_detail::bases_of(kDistanceBits);
inline constexpr std::array<std::uint8_t, 8> kShortBits = {2, 2, 3, 4, 5, 6, 6, 6};
inline constexpr auto kShortBase = codes_detail::bases_of(kShortBits);

static_assert(kLengthBase[27] == 224);
static_assert(kDistanceBase[33] == 98304 && kDistanceBase[34] == 131072 && kDistanceBase[47] == 983040);
static_assert(kShortBase[7] == 192);

// Matches far away are a little longer than their coded length says: the decoder adds one at
// each of these distances (and, for a distance from the cache, also at 0x101).
inline constexpr std::uint32_t kFarDistance = 0x2000;
inline constexpr std::uint32_t kVeryFarDistance = 0x40000;
inline constexpr std::uint32_t kNearCacheDistance = 0x101;

// Sums of comparisons, not choices: the decoder meets near and far distances in no order that
// a branch could guess.
constexpr std::uint32_t match_length_bonus(std::uint32_t distance) {
  return std::uint32_t{distance >= kFarDistance} + std::uint32_t{distance >= kVeryFarDistance};
}
constexpr std::uint32_t cache_length_bonus(std::uint32_t distance) {
  return std::uint32_t{distance >= kNearCacheDistance} + match_length_bonus(distance);
}
