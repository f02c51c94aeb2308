// Decode tables of the compressed format and symbol decoding.
//
// A table comes from code lengths (0 to 15, 0 = no code) as canonical codes: shorter codes
// first, within a length by symbol value. limit[I] is the end of the codes of length I, left-
// justified in 16 bits; the decoder looks at the next 16 bits with the lowest one cleared.
// Incomplete or oversubscribed lengths from hostile data still decode deterministically (an
// index past the symbols gives the first one).
//
// What a symbol stands for is its value: for most tables the symbol itself; for the LZ tables
// the number it codes, a base plus extra bits that follow its code (a match's length, a
// distance). A direct table on the next kFastBits bits gives, for a code that short, the value,
// the bits to consume and the extra bits still to read, in one entry; where the code and its
// extra bits both fit in the index, the extra bits are already added in. Longer codes walk the
// limits. Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "archive/unpack/bit_input.h"
#include "archive/format/codes20.h"

inline constexpr int kFastBits = 11;

// A symbol's value and the extra bits after its code: value << 5 | extra bits (0 to 16).
using SymbolValue = std::uint32_t;

// One entry of the direct table (and what the long walk gives): value << 10 | extra bits still
// to read << 5 | bits consumed (the code's, and the extra ones added in). Consumed 0: a code
// longer than kFastBits.
struct FastEntry {
  std::uint32_t word;
  unsigned used() const { return word & 31; }
  unsigned more() const { return (word >> 5) & 31; }
  std::uint32_t value() const { return word >> 10; }
};

struct DecodeTable {
  std::array<std::uint32_t, 16> limit;
  std::array<std::uint32_t, 16> first;
  std::uint32_t count;                                   // the alphabet's size
  std::array<SymbolValue, kMainSymbols> values;          // ordered by code length, then symbol
  std::array<std::uint32_t, 1 << kFastBits> fast;        // FastEntry words
};

// Builds the table for lengths.size() symbols (at most kMainSymbols); lengths are 0 to 15.
// values: each symbol's value (as many as lengths); empty: each symbol stands for itself.
void build_decode_table(DecodeTable& table, std::span<const std::uint8_t> lengths,
                        std::span<const SymbolValue> values = {});

// The walk for codes longer than kFastBits; v is the next 16 bits with the lowest cleared.
FastEntry decode_long_code(const DecodeTable& table, std::uint32_t v);

// The next entry for input (a BitInput, or a hot loop's BitInput::Held), its code consumed
// (and the extra bits added in); needs at least 15 bits in the input's accumulator.
template <typename Input>
[[gnu::always_inline]] inline FastEntry decode_entry(Input& input, const DecodeTable& table) {
  FastEntry entry{table.fast[input.peek16() >> (16 - kFastBits)]};
  if (entry.used() == 0) [[unlikely]] entry = decode_long_code(table, input.peek16() & 0xFFFE);
  input.skip(entry.used());
  return entry;
}

// The next value: the entry's, plus the extra bits that follow (at most 31 bits in all).
template <typename Input>
[[gnu::always_inline]] inline std::uint32_t decode_value(Input& input, const DecodeTable& table) {
  const FastEntry entry = decode_entry(input, table);
  return entry.value() + input.take(entry.more());
}

// The next symbol of a table whose symbols stand for themselves.
template <typename Input>
[[gnu::always_inline]] inline unsigned decode_symbol(Input& input, const DecodeTable& table) {
  return decode_entry(input, table).value();
}
