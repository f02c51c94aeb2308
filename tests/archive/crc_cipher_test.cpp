// The CRC-32 and the block cipher: known values, the sixteen-byte update against the byte one,
// and the cipher's properties the reader relies on (a block changes the keys; decryption
// undoes encryption from the same set-up).
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/format/cipher20.h"
#include "archive/format/crc32.h"
#include "archive_fixture.h"

namespace {

std::uint32_t crc_byte_by_byte(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32_of({}), 0u);  // an empty member
  EXPECT_EQ(crc32_of(bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32_of(bytes_of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(Crc32, SixteenAtATimeEqualsByteByByte) {
  const Bytes data = random_bytes(1000, 7);
  for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 999, 1000}) {
    const Bytes part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(crc32_of(part), crc_byte_by_byte(part)) << length;
  }
  // Updating in pieces gives the register of one update.
  const std::uint32_t split = crc32_add_bytes(crc32_add_bytes(0xFFFFFFFF, std::span(data).first(333)),
                                              std::span(data).subspan(333));
  EXPECT_EQ(~split, crc32_of(data));
}

CipherState keyed(const char* password) {
  CipherState state;
  crypt_set_keys(state, std::span(password, std::strlen(password)));
  return state;
}

TEST(Cipher, DecryptionUndoesEncryptionAndTheKeysMoveOn) {
  const Bytes plain = random_bytes(64, 3);
  Bytes data = plain;
  CipherState writer = keyed("m271k");
  crypt_encrypt_bytes(writer, data);
  EXPECT_NE(data, plain);
  CipherState reader = keyed("m271k");
  crypt_decrypt_bytes(reader, data);
  EXPECT_EQ(data, plain);
  EXPECT_EQ(reader.key, writer.key);  // both sides updated with the same ciphertext
}

TEST(Cipher, EqualBlocksDifferAtDifferentPlaces) {
  Bytes twice(32, 0x41);
  CipherState state = keyed("password");
  crypt_encrypt_bytes(state, twice);
  EXPECT_FALSE(std::equal(twice.begin(), twice.begin() + 16, twice.begin() + 16));
  // (A block of sixteen equal bytes would leave the keys as they were: each key word takes in
  // the same table entry four times.)
  Bytes same_ciphertext = random_bytes(16, 9);
  same_ciphertext.insert(same_ciphertext.end(), same_ciphertext.begin(), same_ciphertext.end());
  state = keyed("password");
  crypt_decrypt_bytes(state, same_ciphertext);
  EXPECT_FALSE(std::equal(same_ciphertext.begin(), same_ciphertext.begin() + 16, same_ciphertext.begin() + 16));
}

TEST(Cipher, KeySetUpDependsOnEveryCharacter) {
  // 16 and 17 characters: the 17th character takes a second block encryption in the set-up.
  const CipherState a = keyed("0123456789abcdef");
  const CipherState b = keyed("0123456789abcdefg");
  EXPECT_NE(a.key, b.key);
  EXPECT_NE(keyed("m271k").substitution, keyed("m271j").substitution);
  // The table stays a permutation, whatever the password.
  for (const char* password : {"", "x", "m271k", "a much longer password than most people use"}) {
    auto table = keyed(password).substitution;
    std::sort(table.begin(), table.end());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << password;
  }
}

TEST(Cipher, ATailShorterThanABlockStaysInItsBytes) {
  Bytes data(21, 0x11);
  data.push_back(0x99);  // a guard that must not change
  CipherState state = keyed("k");
  crypt_decrypt_bytes(state, std::span(data).first(21));
  EXPECT_EQ(data.back(), 0x99);
}

}  // namespace
