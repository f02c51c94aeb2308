// The 1.5 cipher's key set-up and keystream (see cipher15.h). No state of
// its own; the CRC-32 byte table comes from archive/crc32.h.
#include "archive/format/cipher15.h"

#include <bit>

#include "archive/format/crc32.h"

void crypt15_set_keys(Cipher15State& state, std::span<const char> password) {
  std::uint32_t crc = 0xFFFFFFFF;  // the CRC register, not inverted at the end
  std::uint16_t k2 = 0, k3 = 0;
  for (const char c : password) {
    const auto b = static_cast<std::uint8_t>(c);
    crc = (crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF];
    k2 ^= static_cast<std::uint16_t>(b ^ kCrcTable[b]);
    k3 = static_cast<std::uint16_t>(k3 + b + (kCrcTable[b] >> 16));
  }
  state.key = {static_cast<std::uint16_t>(crc), static_cast<std::uint16_t>(crc >> 16), k2, k3};
}

void crypt15_bytes(Cipher15State& state, std::span<std::uint8_t> bytes) {
  auto [k0, k1, k2, k3] = state.key;
  for (std::uint8_t& byte : bytes) {
    k0 = static_cast<std::uint16_t>(k0 + 0x1234);
    const std::uint32_t t = kCrcTable[(k0 & 0x1FE) >> 1];
    k1 ^= static_cast<std::uint16_t>(t);
    k2 = static_cast<std::uint16_t>(k2 - (t >> 16));
    k0 ^= k2;
    k3 = std::rotr(static_cast<std::uint16_t>(std::rotr(k3, 1) ^ k1), 1);
    k0 ^= k3;
    byte ^= static_cast<std::uint8_t>(k0 >> 8);
  }
  state.key = {k0, k1, k2, k3};
}
