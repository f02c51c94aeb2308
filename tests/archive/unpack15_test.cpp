// The 1.5 decoder on hand-made streams (stream15.h): the format's test
// vector, each kind of token with the details that its plausible alternatives get wrong, the
// pieces of a member larger than the window, solid chains, and hostile streams that must end
// corrupt, quickly, without touching memory outside the window.
#include <gtest/gtest.h>

#include <functional>

#include "stream15.h"
#include "unpack15_driver.h"

namespace {

// >>the test vector

const Bytes kVector = {0x25, 0xe5, 0x3d, 0x47, 0xa9, 0xf6, 0x72, 0x51, 0x3d, 0xa0, 0xc1, 0xf4, 0xa4, 0x7a, 0x1f, 0x65,
                       0x5c, 0x31, 0x59, 0x81, 0x12, 0x29, 0x75, 0x70, 0x5c, 0x82, 0x77, 0x23, 0xb9, 0xb9, 0xc0, 0xe0};
const std::string kVectorText = "This is the archive comment.\r\n";

TEST(Unpack15, TheTestVectorDecodes) {
  Decoder15 decoder;
  const Decoded15 out = decoder.decode(kVector, kVectorText.size());
  EXPECT_FALSE(out.corrupt);
  EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), kVectorText);
  EXPECT_EQ(out.pieces, 1u);
  // One byte short: the stream needs bits it does not have.
  EXPECT_TRUE(decoder.decode(kVector, kVectorText.size(), false, kVector.size() - 1).corrupt);
}

TEST(Unpack15, ACommentIsHandedOverWholeWithItsCrc) {
  const auto crc = static_cast<std::uint16_t>(crc32_of(bytes_of(kVectorText)) & 0xFFFF);
  Bytes text(kVectorText.size());
  EXPECT_TRUE(unpack15_comment(kVector, crc, text));
  EXPECT_EQ(std::string(text.begin(), text.end()), kVectorText);
  EXPECT_FALSE(unpack15_comment(kVector, static_cast<std::uint16_t>(crc ^ 1), text));
  EXPECT_FALSE(unpack15_comment(std::span(kVector).first(20), crc, text));  // cut short
  Bytes longer(kVectorText.size() + 40);
  EXPECT_FALSE(unpack15_comment(kVector, crc, longer));  // more text than the stream has
}

// >>tokens

// A stream and the bytes it should give, written side by side.
struct Both {
  Stream15 s;
  Expected15 e;
  void literals(const std::string& text) {
    for (const char c : text) literal(static_cast<std::uint8_t>(c));
  }
  void literal(std::uint8_t b) {
    s.literal(b);
    e.literal(b);
  }
  void near(unsigned k, std::uint32_t distance) {
    s.near_match(k, distance);
    e.copy(distance, k + 2);
  }
  void old(unsigned k, unsigned length_code, std::uint32_t distance, std::uint32_t length) {
    s.old_distance(k, length_code);
    e.copy(distance, length);
  }
  void repeat(std::uint32_t distance, std::uint32_t length) {
    s.repeat();
    e.copy(distance, length);
  }
  void long_match(unsigned length_code, std::uint32_t distance, std::uint32_t length) {
    s.long_match(length_code, distance);
    e.copy(distance, length);
  }
  // About 33 KB of "abcdefg" repeated, through short matches only (so far_limit stays 0x2001
  // and no long match has been made); the last distance pushed is 7.
  void periodic_window() {
    literals("abcdefg");
    near(5, 7);
    for (int i = 0; i < 130; ++i) old(10, 254, 7, 256);
  }
};

struct TokenCase {
  const char* shows;
  std::function<void(Both&)> write;
};

const TokenCase kTokenCases[] = {
    {"literals: places move as symbols are used", [](Both& t) { t.literals("Hello, world"); }},

    {"literals over every code set, renormalising the literal table, mostly in raw mode",
     [](Both& t) {
       const Bytes noise = random_bytes(600, 5);  // high places: the upper sets
       for (const std::uint8_t b : noise) t.literal(b);
       for (int i = 0; i < 400; ++i) t.literal(i % 3 ? 'a' : 'b');  // one counter past 0xA1
     }},

    {"raw mode starts with the literal that ends a flag byte after 16 in a row (test, then count)",
     [](Both& t) {
       t.literals("abcdef");
       t.near(0, 1);  // a match: the run starts again; the first flag byte is used up
       int count = 0;
       while (!t.s.raw_mode()) {
         t.literal(static_cast<std::uint8_t>('A' + count));
         ++count;
       }
       EXPECT_EQ(count, 24);  // the 16th ends a flag byte too, but the run is 15 when tested
       t.literal(0xFF);       // place 255: the top code's 256 in raw mode
       t.s.raw_copy(3, 5);    // distance as read, not + 1; pushed nowhere
       t.e.copy(5, 3);
       t.s.raw_copy(4, 26);
       t.e.copy(26, 4);
       t.s.raw_exit();
       t.repeat(1, 2);        // the last match is still the near match
       t.old(10, 1, 1, 3);    // and so is the ring
       t.literal('z');
     }},

    {"short matches: length k + 2, distances from the near table, which moves one place up",
     [](Both& t) {
       t.literals("abcdefgh");
       t.near(0, 1);
       t.near(3, 5);  // place 4, then 3
       t.near(3, 5);  // place 3 (to the front it would be 0), then 2
       t.near(6, 4);  // place 4 now holds distance 4
       for (int i = 0; i < 30; ++i) t.near(8, 8);  // the short average passes 37: the second code
       t.near(8, 256);
       t.near(2, 256);
       for (unsigned k = 0; k <= 8; ++k) t.near(k, 2 + k);
     }},

    {"repeat: code 9 twice, then the repeat bit, which keeps the count at 2",
     [](Both& t) {
       t.literals("abc");
       t.near(2, 3);
       t.repeat(3, 4);
       t.repeat(3, 4);
       t.repeat(3, 4);  // the bit
       t.repeat(3, 4);  // the bit again
       t.near(0, 1);    // a 0 bit, then the code
       t.repeat(1, 2);  // code 9 again
     }},

    {"the ring of four distances: codes 10 (the last) to 13 (the fourth last)",
     [](Both& t) {
       t.literals("0123456789");
       t.near(0, 2);
       t.near(1, 3);
       t.near(2, 5);
       t.near(0, 7);
       t.old(10, 0, 7, 2);
       t.old(13, 1, 3, 3);
       t.old(12, 0, 7, 2);
       t.old(11, 2, 3, 4);
     }},

    {"long matches: +8 up to distance 256, +1 from the far limit before the match, every length code",
     [](Both& t) {
       t.periodic_window();
       t.long_match(0, 0x2005, 4);    // limit 0x2001: +1; then 0x7F00 (literal average high, first long)
       t.long_match(0, 0x2005, 3);    // below 0x7F00
       t.long_match(5, 0x7F05, 9);    // unary length codes so far
       t.long_match(80, 100, 91);     // a 16-bit length code; +8
       t.long_match(30, 0x7F05, 34);  // the long average is 83: LEN_A; +1; the limit falls to 0x2001
       t.long_match(10, 0x2005, 14);  // +1 again
       t.long_match(40, 300, 43);     // LEN_A
       t.long_match(200, 256, 211);   // the long average is 153: LEN_B; +8
       // The ring now ends 0x7F05, 0x2005, 300, 256; codes 10 to 13 add 1 above 256 and 1 from
       // the far limit (0x2001).
       t.old(13, 0, 0x7F05, 4);
       t.old(12, 0, 300, 3);
       t.old(11, 0, 0x7F05, 4);
       t.old(10, 5, 0x7F05, 9);
     }},

    {"the short codes' switch, code 14 (the last match, but not the ring) and the other form's codes",
     [](Both& t) {
       t.periodic_window();
       t.literals("0123456789");
       for (int i = 0; i < 10; ++i) t.near(8, 10);  // period 10 at the end, period 7 far back
       t.s.switch_short();                          // no output
       EXPECT_EQ(t.s.alt_short(), 1u);
       t.s.far_short(10, 0x8123);
       t.e.copy(0x8123, 15);
       t.repeat(0x8123, 15);  // code 9: the last match
       t.old(10, 0, 10, 2);   // the ring's last is still 10
       t.near(1, 7);          // codes 1 and 3 are the ones the other form lengthens
       t.near(3, 7);
       t.s.switch_short();
       EXPECT_EQ(t.s.alt_short(), 0u);
       t.near(3, 7);
     }},
};

TEST(Unpack15, EachKindOfTokenDecodes) {
  for (const TokenCase& c : kTokenCases) {
    SCOPED_TRACE(c.shows);
    Both t;
    c.write(t);
    const Bytes packed = t.s.finish();
    Decoder15 decoder;
    const Decoded15 out = decoder.decode(packed, t.e.bytes.size());
    EXPECT_FALSE(out.corrupt);
    EXPECT_TRUE(out.bytes == t.e.bytes) << "first difference at "
                                        << std::mismatch(out.bytes.begin(), out.bytes.end(), t.e.bytes.begin(),
                                                         t.e.bytes.end()).first - out.bytes.begin();
  }
}

// >>pieces and solid chains

TEST(Unpack15, AMemberLargerThanTheWindowComesInPieces) {
  Both t;
  t.periodic_window();
  for (int i = 0; i < 700; ++i) t.old(10, 254, 7, 256);  // about 212 KB in all
  const Bytes packed = t.s.finish();
  Decoder15 decoder;
  const Decoded15 out = decoder.decode(packed, t.e.bytes.size());
  EXPECT_FALSE(out.corrupt);
  ASSERT_EQ(out.bytes.size(), t.e.bytes.size());
  EXPECT_TRUE(out.bytes == t.e.bytes) << "first difference at "
                                      << std::mismatch(out.bytes.begin(), out.bytes.end(), t.e.bytes.begin()).first -
                                             out.bytes.begin();
  EXPECT_GE(out.pieces, 4u);
  // A piece stops once less than the longest token (267 bytes) is left of the window.
  EXPECT_LT(out.largestPiece, Unpacker15::kWindowSize);
  EXPECT_GE(out.largestPiece, Unpacker15::kWindowSize - 267);
  EXPECT_TRUE(out.wrapped);
}

TEST(Unpack15, ASolidSuccessorContinuesWhereTheLastTokenEnded) {
  Both t;
  t.literals("solid");
  t.near(8, 5);  // 10 bytes, of which the member keeps 3: the rest wait in the window
  const Bytes first = t.s.finish();
  t.s.next_member();
  t.old(10, 3, 5, 5);  // the ring and the window carry over: "solidsolids" + 5 from 5 back
  t.near(0, 12);
  const Bytes second = t.s.finish();

  Decoder15 decoder;
  const Decoded15 one = decoder.decode(first, 8);
  EXPECT_FALSE(one.corrupt);
  EXPECT_EQ(std::string(one.bytes.begin(), one.bytes.end()), "solidsol");
  const Decoded15 two = decoder.decode(second, 7, true);
  EXPECT_FALSE(two.corrupt);
  const Bytes& all = t.e.bytes;  // 15 bytes made before: the second member's start
  EXPECT_TRUE(two.bytes == Bytes(all.begin() + 15, all.end()));
  // Without the chain the same data does not give these bytes.
  const Decoded15 fresh = decoder.decode(second, 7, false);
  EXPECT_TRUE(fresh.corrupt || fresh.bytes != two.bytes);
}

// >>hostile streams

// The bits for a value of the flags' code set, then zeros.
Bytes flag_place(unsigned place) {
  for (unsigned top = 0; top < 4096; ++top) {
    if ((unpack15::kPlace2Table[top] >> 4) != place) continue;
    const std::uint32_t bits = top << 4;  // 16 bits, the code at the top
    return {static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits), 0, 0, 0, 0, 0, 0};
  }
  return {};
}

TEST(Unpack15, HostileStreamsEndCorrupt) {
  // Each stream ends with the bad token, and the member with its bytes, so only the check
  // that the case names can find it.
  struct Case {
    const char* shows;
    std::function<Both()> write;
  };
  const Case cases[] = {
      {"a match before the first byte",
       [] {
         Both t;
         t.s.near_match(0, 1);
         t.e.bytes.resize(2);
         return t;
       }},
      {"a raw-mode copy at distance 0",
       [] {
         Both t;
         while (!t.s.raw_mode()) t.literal('r');
         t.s.raw_copy(3, 0);
         t.e.bytes.resize(t.e.bytes.size() + 3);
         return t;
       }},
      {"a long match beyond the bytes made",
       [] {
         Both t;
         t.literals("abc");
         t.s.long_match(0, 4);
         t.e.bytes.resize(t.e.bytes.size() + 11);
         return t;
       }},
  };
  Decoder15 decoder;
  for (const Case& c : cases) {
    Both t = c.write();
    EXPECT_TRUE(decoder.decode(t.s.finish(), t.e.bytes.size()).corrupt) << c.shows;
  }
  EXPECT_TRUE(decoder.decode(flag_place(256), 1000).corrupt) << "a flag byte at place 256";
  EXPECT_TRUE(decoder.decode(Bytes{}, 1000).corrupt) << "no data at all";
}

TEST(Unpack15, RandomStreamsStopWithinTheirInput) {
  Decoder15 decoder;
  int corrupt = 0;
  for (unsigned seed = 0; seed < 300; ++seed) {
    const Bytes packed = random_bytes(8 + seed % 200, seed);
    // A huge size: only the input's end (or a fault) can stop the decoder.
    const Decoded15 out = decoder.decode(packed, std::uint64_t{1} << 40);
    corrupt += out.corrupt;
    EXPECT_LE(out.bytes.size(), (packed.size() + 24) * 8 * 267);  // a bit a token, a few bytes of slack
  }
  EXPECT_EQ(corrupt, 300);
}

}  // namespace
