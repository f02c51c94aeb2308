// Building decode tables and the long-code walk (see huffman.h).
#include "archive/unpack20/huffman.h"

#include <algorithm>

namespace {

// The symbol index of the 16-bit value v for a code of length I.
std::uint32_t symbol_index(const DecodeTable& table, std::uint32_t v, unsigned length) {
  const std::uint32_t index = table.first[length] + ((v - table.limit[length - 1]) >> (16 - length));
  return index >= table.count ? 0 : index;
}

}  // namespace

void build_decode_table(DecodeTable& table, std::span<const std::uint8_t> lengths) {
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
  table.symbols.fill(0);
  std::array<std::uint32_t, 16> next = table.first;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol] & 15;
    if (length != 0) table.symbols[next[length]++] = static_cast<std::uint16_t>(symbol);
  }
  // Prefixes in rising order meet the limits in rising order.
  unsigned length = 1;
  for (std::uint32_t prefix = 0; prefix < table.fast.size(); ++prefix) {
    const std::uint32_t v = prefix << (16 - kFastBits);
    while (length < 15 && v >= table.limit[length]) ++length;
    table.fast[prefix] = length <= kFastBits
                             ? static_cast<std::uint16_t>(table.symbols[symbol_index(table, v, length)] << 4 | length)
                             : 0;
  }
}

std::uint32_t decode_long_code(const DecodeTable& table, std::uint32_t v) {
  unsigned length = kFastBits + 1;
  while (length < 15 && v >= table.limit[length]) ++length;
  return std::uint32_t{table.symbols[symbol_index(table, v, length)]} << 4 | length;
}
