// Decode tables of the compressed format and symbol decoding.
//
// A table comes from code lengths (0 to 15, 0 = no code) as canonical codes: shorter codes
// first, within a length by symbol value. limit[I] is the end of the codes of length I, left-
// justified in 16 bits; the decoder looks at the next 16 bits with the lowest one cleared. A
// direct table on the next kFastBits bits gives symbol and length at once for short codes;
// longer ones walk the limits. Incomplete or oversubscribed lengths from hostile data still
// decode deterministically (an index past the symbols gives the first one). Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "archive/unpack/bit_input.h"
#include "archive/format/codes20.h"

inline constexpr int kFastBits = 10;

struct DecodeTable {
  std::array<std::uint32_t, 16> limit;
  std::array<std::uint32_t, 16> first;
  std::uint32_t count;                                // the alphabet's size
  std::array<std::uint16_t, kMainSymbols> symbols;    // ordered by code length, then value
  std::array<std::uint16_t, 1 << kFastBits> fast;     // symbol << 4 | length; 0: a longer code
};

// Builds the table for lengths.size() symbols (at most kMainSymbols); lengths are 0 to 15.
void build_decode_table(DecodeTable& table, std::span<const std::uint8_t> lengths);

// The walk for codes longer than kFastBits; v is the next 16 bits with the lowest cleared.
// The symbol << 4 | the code's length, as the direct table has them.
std::uint32_t decode_long_code(const DecodeTable& table, std::uint32_t v);

// The next symbol from input (a BitInput, or a hot loop's BitInput::Held); needs at least 15
// bits in the input's accumulator.
template <typename Input>
unsigned decode_symbol(Input& input, const DecodeTable& table) {
  const std::uint32_t v = input.peek16() & 0xFFFE;
  std::uint32_t entry = table.fast[v >> (16 - kFastBits)];
  if ((entry & 15) == 0) [[unlikely]] entry = decode_long_code(table, v);
  input.skip(entry & 15);
  return entry >> 4;
}
