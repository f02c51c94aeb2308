// The RAR 2.0 block cipher and its key set-up (see cipher20.h). No state of
// its own; the tables are constants.
#include "archive/format/cipher20.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "archive/format/crc32.h"

namespace {

// The key words every set-up starts from.
constexpr std::array<std::uint32_t, 4> kInitialKey = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};

// The substitution table every set-up starts from: a permutation of 0 to 255.
constexpr std::array<std::uint8_t, 256> kInitialSubstitution = {
    0xD7, 0x13, 0x95, 0x23, 0x49, 0xC5, 0xC0, 0xCD, 0xF9, 0x1C, 0x10, 0x77, 0x30, 0xDD, 0x02, 0x2A,
    0xE8, 0x01, 0xB1, 0xE9, 0x0E, 0x58, 0xDB, 0x19, 0xDF, 0xC3, 0xF4, 0x5A, 0x57, 0xEF, 0x99, 0x89,
    0xFF, 0xC7, 0x93, 0x46, 0x5C, 0x42, 0xF6, 0x0D, 0xD8, 0x28, 0x3E, 0x1D, 0xD9, 0xE6, 0x56, 0x06,
    0x47, 0x18, 0xAB, 0xC4, 0x65, 0x71, 0xDA, 0x7B, 0x5D, 0x5B, 0xA3, 0xB2, 0xCA, 0x43, 0x2C, 0xEB,
    0x6B, 0xFA, 0x4B, 0xEA, 0x31, 0xA7, 0x7D, 0xD3, 0x53, 0x72, 0x9D, 0x90, 0x20, 0xC1, 0x8F, 0x24,
    0x9E, 0x7C, 0xF7, 0xBB, 0x59, 0xD6, 0x8D, 0x2F, 0x79, 0xE4, 0x3D, 0x82, 0xD5, 0xC2, 0xAE, 0xFB,
    0x61, 0x6E, 0x36, 0xE5, 0x73, 0x39, 0x98, 0x5E, 0x69, 0xF3, 0xD4, 0x37, 0xD1, 0xF5, 0x3F, 0x0B,
    0xA4, 0xC8, 0x1F, 0x9C, 0x51, 0xB0, 0xE3, 0x15, 0x4C, 0x63, 0x8B, 0xBC, 0x7F, 0x11, 0xF8, 0x33,
    0xCF, 0x78, 0xBD, 0xD2, 0x08, 0xE2, 0x29, 0x48, 0xB7, 0xCB, 0x87, 0xA5, 0xA6, 0x3C, 0x62, 0x07,
    0x7A, 0x26, 0x9B, 0xAA, 0x45, 0xAC, 0xFC, 0xEE, 0x27, 0x86, 0x3B, 0x80, 0xEC, 0x1B, 0xF0, 0x50,
    0x83, 0x03, 0x55, 0xCE, 0x91, 0x4F, 0x9A, 0x8E, 0x9F, 0xDC, 0xC9, 0x85, 0x4A, 0x40, 0x14, 0x81,
    0xE0, 0xB9, 0x8A, 0x67, 0xAD, 0xB6, 0x2B, 0x22, 0xFE, 0x52, 0xC6, 0x97, 0xE7, 0xB4, 0x3A, 0x0A,
    0x76, 0x1A, 0x66, 0x0C, 0x32, 0x84, 0x16, 0xBF, 0x88, 0x6F, 0xA2, 0xB3, 0x2D, 0x04, 0x94, 0x6C,
    0xA1, 0x38, 0x4E, 0x7E, 0xF2, 0xDE, 0x0F, 0xAF, 0x92, 0x17, 0x21, 0xF1, 0xB5, 0xBE, 0x4D, 0xE1,
    0x00, 0x2E, 0xA9, 0xBA, 0x44, 0x5F, 0xED, 0x41, 0x35, 0xD0, 0xFD, 0xA8, 0x09, 0x12, 0x64, 0x34,
    0x74, 0xB8, 0xA0, 0x60, 0x6D, 0x25, 0x1E, 0x6A, 0x8C, 0x68, 0x96, 0x05, 0xCC, 0x75, 0x70, 0x54,
};

// Reads four bytes as a little-endian word; the top byte is widened to 32 bits before its shift,
// as an int would not hold a byte shifted into bit 31.
std::uint32_t load_le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

void store_le32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte of the word through the substitution table.
std::uint32_t substitute(const CipherState& state, std::uint32_t word) {
  const auto& s = state.substitution;
  // Every byte lane goes through the same table, so the word keeps its byte order.
  return s[word & 0xFF] | s[(word >> 8) & 0xFF] << 8 | s[(word >> 16) & 0xFF] << 16 |
         std::uint32_t{s[word >> 24]} << 24;
}

// The key words take in a block of ciphertext, four bytes per word.
void update_keys(CipherState& state, const std::uint8_t* block) {
  // Key word w takes bytes w, w + 4, w + 8 and w + 12 of the block, each through the CRC byte
  // table.
  for (int group = 0; group < 4; ++group) {
    for (int word = 0; word < 4; ++word) state.key[word] ^= kCrcTable[block[4 * group + word]];
  }
}

// One pass of the Feistel network with key word k.
void pass(const CipherState& state, std::array<std::uint32_t, 4>& x, std::uint32_t k) {
  // Each pass mixes the upper two words into the lower two, then the halves swap. The decryption
  // runs these same passes with the key words in reverse order.
  const std::uint32_t t0 = x[0] ^ substitute(state, (x[2] + std::rotl(x[3], 11)) ^ k);
  const std::uint32_t t1 = x[1] ^ substitute(state, (x[3] ^ std::rotl(x[2], 17)) + k);
  x = {x[2], x[3], t0, t1};
}

// The 32 passes, forwards to encrypt and backwards to decrypt; the block is rewritten in place.
void transform(const CipherState& state, std::uint8_t* block, bool forwards) {
  const auto& key = state.key;
  std::array<std::uint32_t, 4> x;
  // The block's four words are first whitened with the key words.
  for (int i = 0; i < 4; ++i) x[i] = load_le32(block + 4 * i) ^ key[i];
  for (int r = 0; r < 32; ++r) {
    // Forwards uses key[0], key[1], key[2], key[3] again and again; backwards starts at round 31,
    // so key[3] comes first. The passes undo each other only in this mirrored order.
    const int round = forwards ? r : 31 - r;
    pass(state, x, key[round & 3]);
  }
  // The halves are swapped back as they leave, so the decryption's input whitening meets the words
  // the encryption's output whitening made.
  const std::array<std::uint32_t, 4> out = {x[2] ^ key[0], x[3] ^ key[1], x[0] ^ key[2], x[1] ^ key[3]};
  for (int i = 0; i < 4; ++i) store_le32(block + 4 * i, out[i]);
}

using BlockFunction = void (*)(CipherState&, std::uint8_t*);

void each_block(CipherState& state, std::span<std::uint8_t> bytes, BlockFunction function) {
  std::size_t offset = 0;
  // offset never passes bytes.size(), so the subtraction cannot wrap. A size of 40 gives two whole
  // blocks and an 8-byte tail.
  for (; bytes.size() - offset >= kCipherBlock; offset += kCipherBlock) function(state, bytes.data() + offset);
  if (offset == bytes.size()) return;
  std::uint8_t tail[kCipherBlock] = {};
  // The tail is padded with zeros in a local block, so no byte past the span is read or written.
  // The key update still takes in the whole 16-byte block.
  std::memcpy(tail, bytes.data() + offset, bytes.size() - offset);
  function(state, tail);
  std::memcpy(bytes.data() + offset, tail, bytes.size() - offset);
}

}  // namespace

void crypt_encrypt_block(CipherState& state, std::uint8_t* block) {
  transform(state, block, true);
  update_keys(state, block);
}

void crypt_decrypt_block(CipherState& state, std::uint8_t* block) {
  // The key update must take in the ciphertext, which the transform overwrites. A copy is kept so
  // the decryption's keys move exactly as the encryption's did, where the block already holds
  // ciphertext after its transform.
  std::uint8_t ciphertext[kCipherBlock];
  std::memcpy(ciphertext, block, kCipherBlock);
  transform(state, block, false);
  update_keys(state, ciphertext);
}

void crypt_encrypt_bytes(CipherState& state, std::span<std::uint8_t> bytes) {
  each_block(state, bytes, crypt_encrypt_block);
}

void crypt_decrypt_bytes(CipherState& state, std::span<std::uint8_t> bytes) {
  each_block(state, bytes, crypt_decrypt_block);
}

void crypt_set_keys(CipherState& state, std::span<const char> password) {
  const std::size_t length = std::min(password.size(), kMaxArchivePassword);
  // The buffer is zeroed and is larger than the longest password. The pair read at p[i + 1] for an
  // odd length therefore finds a zero, and the final encryptions stay inside it.
  std::uint8_t p[256] = {};
  std::memcpy(p, password.data(), length);
  state.key = kInitialKey;
  state.substitution = kInitialSubstitution;
  auto& s = state.substitution;
  for (unsigned j = 0; j < 256; ++j) {
    // The password's bytes are taken two at a time for each of the 256 values of j.
    for (std::size_t i = 0; i < length; i += 2) {
      unsigned m1 = kCrcTable[(p[i] - j) & 0xFF] & 0xFF;
      const unsigned m2 = kCrcTable[(p[i + 1] + j) & 0xFF] & 0xFF;
      // m1 steps up mod 256 until it reaches m2, so there are (m2 - m1) mod 256 swaps, and none
      // when they are equal. Swaps keep the table a permutation.
      for (unsigned k = 1; m1 != m2; ++k, m1 = (m1 + 1) & 0xFF) std::swap(s[m1], s[(m1 + i + k) & 0xFF]);
    }
  }
  // The padded password is encrypted in 16-byte blocks only to move the key words on. At length
  // 254 the last block starts at 240 and ends at 255, within p.
  for (std::size_t i = 0; i < length; i += kCipherBlock) crypt_encrypt_block(state, p + i);
}
