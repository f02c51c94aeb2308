// What the symbols of the LZ tables stand for in the 2.0 decoder's loop (see huffman.h for
// values): a length row's symbol stands for the match's length (less its distance bonus), a
// distance row's for the distance, a repeat-length row's for the length of a cached distance's
// match (less its bonus), each a base plus extra bits; literals and the other main symbols stand
// for themselves. Constants only.
#pragma once

#include <array>

#include "archive/format/codes20.h"
#include "archive/unpack20/huffman.h"

// Main-table values from here on are match lengths: kMatchValues + 3 + the row's base and bits.
// Below it: literals (0-255) and the symbols 256-269.
inline constexpr std::uint32_t kMatchValues = 512;

namespace lz_values_detail {
template <std::size_t N, typename Base>
constexpr std::array<SymbolValue, N> rows(const std::array<Base, N>& bases, const std::array<std::uint8_t, N>& bits,
                                          std::uint32_t plus) {
  std::array<SymbolValue, N> values{};
  for (std::size_t row = 0; row < N; ++row) values[row] = (bases[row] + plus) << 5 | bits[row];
  return values;
}
constexpr std::array<SymbolValue, kMainSymbols> main_values() {
  std::array<SymbolValue, kMainSymbols> values{};
  for (int symbol = 0; symbol < kMatchFirst; ++symbol) values[symbol] = static_cast<SymbolValue>(symbol) << 5;
  const auto lengths = rows(kLengthBase, kLengthBits, kMatchValues + 3);
  for (std::size_t row = 0; row < lengths.size(); ++row) values[kMatchFirst + row] = lengths[row];
  return values;
}
}  // namespace lz_values_detail

inline constexpr auto kMainValues = lz_values_detail::main_values();
inline constexpr auto kDistanceValues = lz_values_detail::rows(kDistanceBase, kDistanceBits, 1);
inline constexpr auto kRepeatLengthValues = lz_values_detail::rows(kLengthBase, kLengthBits, 2);

static_assert(kMainValues[kMatchFirst + 27] == ((kMatchValues + 3 + 224) << 5 | 5));
static_assert(kDistanceValues[47] == ((983040u + 1) << 5 | 16));
