// The 1.5 cipher: the known vector both ways, and one keystream however
// the data is cut into calls.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/format/cipher15.h"
#include "archive_fixture.h"

namespace {

// Builds a fresh state from the password's characters without the terminating zero; each test keys
// again whenever it needs the keystream to start over.
Cipher15State keyed(const char* password) {
  Cipher15State state;
  crypt15_set_keys(state, std::span(password, std::strlen(password)));
  return state;
}

TEST(Cipher15, TheKnownVectorBothWays) {
  const Bytes plain = bytes_of("hello world");
  const Bytes cipher = {0x2b, 0xb9, 0xf3, 0x9c, 0x41, 0xa6, 0xaa, 0xe7, 0x1a, 0x7a, 0x7b};
  Bytes data = plain;
  Cipher15State state = keyed("password");
  crypt15_bytes(state, data);
  EXPECT_EQ(data, cipher);
  // Keying again restarts the keystream, so the same call turns the cipher bytes back into the
  // plain ones.
  state = keyed("password");
  crypt15_bytes(state, data);
  EXPECT_EQ(data, plain);
  // Another password, or none, gives other bytes.
  for (const char* other : {"Password", "passwor", ""}) {
    data = cipher;
    state = keyed(other);
    crypt15_bytes(state, data);
    EXPECT_NE(data, plain) << other;
  }
}

TEST(Cipher15, OneKeystreamHoweverTheDataIsCut) {
  const Bytes plain = random_bytes(1000, 11);
  Bytes whole = plain;
  Cipher15State state = keyed("m271k");
  crypt15_bytes(state, whole);
  Bytes pieces = plain;
  state = keyed("m271k");
  // Piece lengths run 1, 4, 13, 40, 24, 73, 26… (step*3 mod 97, plus one), and the min clips the
  // last piece to the bytes that remain.
  for (std::size_t at = 0, step = 1; at < pieces.size(); at += step, step = step * 3 % 97 + 1) {
    crypt15_bytes(state, std::span(pieces).subspan(at, std::min(step, pieces.size() - at)));
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
