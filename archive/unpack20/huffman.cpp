// Building decode tables and the long-code walk (see huffman.h).
#include "archive/unpack20/huffman.h"

#include <algorithm>

namespace {

// The value slot of the 16-bit value v for a code of length I.
std::uint32_t value_index(const DecodeTable& table, std::uint32_t v, unsigned length) {
  const std::uint32_t index = table.first[length] + ((v - table.limit[length - 1]) >> (16 - length));
  return index >= table.count ? 0 : index;
}

// Fills the direct table's entries of one code: count prefixes from prefix on (all that begin
// with the code, of length bits). Where the value's extra bits fit in the prefix too, each
// run of prefixes that share them gets the value with them added in.
void fill_code(DecodeTable& table, std::uint32_t prefix, std::uint32_t count, SymbolValue value, unsigned length) {
  const unsigned extra = value & 31;
  const std::uint32_t base = value >> 5;
  if (length + extra > kFastBits) {
    std::fill_n(table.fast.begin() + prefix, count, base << 10 | extra << 5 | length);
    return;
  }
  const unsigned run_bits = kFastBits - length - extra;  // a run is 1 << run_bits prefixes
  for (std::uint32_t i = 0; i < count; ++i) table.fast[prefix + i] = (base + (i >> run_bits)) << 10 | (length + extra);
}

}  // namespace

void build_decode_table(DecodeTable& table, std::span<const std::uint8_t> lengths,
                        std::span<const SymbolValue> values) {
  auto value_of = [&](std::size_t symbol) {
    return values.empty() ? static_cast<SymbolValue>(symbol << 5) : values[symbol];
  };
  std::array<std::uint32_t, 16> counts{};
  for (const std::uint8_t length : lengths) ++counts[length & 15];
  counts[0] = 0;
  table.limit[0] = table.first[0] = 0;
  std::uint32_t n = 0;
  for (unsigned i = 1; i < 16; ++i) {
    n = 2 * (n + counts[i]);
    table.limit[i] = std::min<std::uint32_t>(n << (15 - i), 0xFFFF);
    table.first[i] = table.first[i - 1] + counts[i - 1];
  }
  table.count = static_cast<std::uint32_t>(lengths.size());
  table.values.fill(value_of(0));  // slots no code reaches give the first symbol
  std::array<std::uint32_t, 16> next = table.first;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol] & 15;
    if (length != 0) table.values[next[length]++] = value_of(symbol);
  }
  // The codes of each length take the prefixes from the limit before theirs to their own.
  constexpr unsigned kDropped = 16 - kFastBits;
  std::uint32_t prefix = 0;
  for (unsigned length = 1; length <= kFastBits; ++length) {
    const std::uint32_t end = (table.limit[length] + (1u << kDropped) - 1) >> kDropped;
    const std::uint32_t per_code = 1u << (kFastBits - length);
    for (; prefix < end; prefix += per_code) {
      const SymbolValue value = table.values[value_index(table, prefix << kDropped, length)];
      fill_code(table, prefix, std::min(per_code, end - prefix), value, length);
    }
  }
  std::fill(table.fast.begin() + prefix, table.fast.end(), 0);  // longer codes
}

FastEntry decode_long_code(const DecodeTable& table, std::uint32_t v) {
  unsigned length = kFastBits + 1;
  while (length < 15 && v >= table.limit[length]) ++length;
  const SymbolValue value = table.values[value_index(table, v, length)];
  return {(value >> 5) << 10 | (value & 31) << 5 | length};
}
