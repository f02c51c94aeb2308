// The CRC-32 that checks every extracted member and feeds the cipher's key
// schedule. The standard reflected CRC (polynomial 0xEDB88320, the one of zlib and ZIP); its
// tables are built at compile time, so there is no state and any thread may call it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace crc32_detail {
// Sixteen tables: table 0 is the classic byte table; table k advances a byte k places further,
// so the update can take sixteen bytes per step.
constexpr std::array<std::array<std::uint32_t, 256>, 16> make_tables() {
  std::array<std::array<std::uint32_t, 256>, 16> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    tables[0][n] = value;
  }
  for (std::size_t k = 1; k < 16; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = tables[k - 1][n];
      tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}
}  // namespace crc32_detail

inline constexpr auto kCrcTables = crc32_detail::make_tables();
// The byte table on its own: the cipher's key update and substitution set-up read it.
inline constexpr const std::array<std::uint32_t, 256>& kCrcTable = kCrcTables[0];

// The register after bytes, starting from crc. A member's FILE_CRC is the complement of the
// register after all its bytes, starting from 0xFFFFFFFF (see crc32_of).
std::uint32_t crc32_add_bytes(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The CRC-32 of bytes as archives store it: 0 for no bytes.
inline std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  return ~crc32_add_bytes(0xFFFFFFFFu, bytes);
}
