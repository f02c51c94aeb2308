// The bounds-checked little-endian reader that every parser of outside bytes uses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "base/byte_reader.h"

namespace {

// Reading u8, u16, u32 and i16 in turn uses 1 + 2 + 4 + 2 = 9 of the eleven bytes and leaves two.
// The end-of-data tests below rely on that count.
constexpr std::array<std::uint8_t, 11> kBytes{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12,
                                              0xFF, 0xFE, 0xAA, 0xBB};

TEST(ByteReaderTest, ReadsLittleEndianValuesInOrder) {
  ByteReader reader{kBytes};
  EXPECT_EQ(reader.u8(), 0x01);
  // Little-endian: the bytes 0x34 then 0x12 at positions 1 and 2 give 0x1234.
  EXPECT_EQ(reader.u16(), 0x1234);
  EXPECT_EQ(reader.u32(), 0x12345678u);
  // The bytes 0xFF, 0xFE give 0xFEFF, which as a signed 16-bit value is 0xFEFF - 0x10000 = -257.
  EXPECT_EQ(reader.i16(), -257);
  EXPECT_EQ(reader.position(), 9u);
  EXPECT_EQ(reader.remaining(), 2u);
  EXPECT_TRUE(reader.ok());
}

TEST(ByteReaderTest, AReadPastTheEndGivesZeroAndStaysFailed) {
  ByteReader reader{kBytes};
  // After a skip of nine only positions 9 and 10 remain, so a four-byte read cannot fit.
  ASSERT_TRUE(reader.skip(9));
  EXPECT_EQ(reader.u32(), 0u) << "two bytes remain, four are wanted";
  EXPECT_FALSE(reader.ok());
  // A failed read is expected to move the position to the end, not leave it at 9.
  EXPECT_EQ(reader.position(), kBytes.size());
  // Seeking and reading still work after a failure. ok() tells whether any earlier step failed,
  // not whether the latest read did.
  EXPECT_TRUE(reader.seek(0));
  EXPECT_EQ(reader.u8(), 0x01) << "reading goes on from a good position";
  EXPECT_FALSE(reader.ok()) << "but the failure is remembered";
}

// Every width: a value that ends on the last byte is read whole; over data one byte shorter the
// same value would end one byte past it, and gives 0 and fails. (That byte is still in memory,
// so only the bounds check stops the read.)
TEST(ByteReaderTest, AValueEndingOneBytePastTheDataGivesZeroAndFails) {
  struct Case {
    std::size_t width;
    std::uint64_t (*read)(ByteReader&);
    // For u64 the read starts at 3: the bytes 78 56 34 12 FF FE AA BB, taken last to first, give
    // 0xBBAAFEFF12345678.
    std::uint64_t atTheEnd;
  };
  const Case cases[] = {
      {1, [](ByteReader& r) -> std::uint64_t { return r.u8(); }, 0xBB},
      {2, [](ByteReader& r) -> std::uint64_t { return r.u16(); }, 0xBBAA},
      {4, [](ByteReader& r) -> std::uint64_t { return r.u32(); }, 0xBBAAFEFF},
      {8, [](ByteReader& r) -> std::uint64_t { return r.u64(); }, 0xBBAAFEFF12345678},
  };
  for (const Case& c : cases) {
    // start = 11 - width, for example 7 for u32, so the value's last byte is the data's last byte.
    const std::size_t start = kBytes.size() - c.width;
    ByteReader whole{kBytes};
    whole.skip(start);
    EXPECT_EQ(c.read(whole), c.atTheEnd) << c.width << " bytes";
    EXPECT_TRUE(whole.ok()) << c.width << " bytes";

    // The shorter reader views the first ten bytes of the same array, so byte 10 is still readable
    // memory and only the reader's own size can refuse it.
    ByteReader shorter{std::span(kBytes).first(kBytes.size() - 1)};
    shorter.skip(start);
    EXPECT_EQ(c.read(shorter), 0u) << c.width << " bytes";
    EXPECT_FALSE(shorter.ok()) << c.width << " bytes";
    // Here size() is 10: a failed read leaves the position at the end of the shorter view.
    EXPECT_EQ(shorter.position(), shorter.size()) << c.width << " bytes";
  }
}

TEST(ByteReaderTest, SkipsSeeksAndTakesOnlyWhatIsThere) {
  struct Case {
    const char* what;
    bool (*step)(ByteReader&);
    bool result;
    std::size_t position;
  };
  // Each failing case is expected to leave the position at the end (11). The SIZE_MAX skip expects
  // no wrap-round of position plus count into a small value that would pass the bound.
  const Case cases[] = {
      {"skip to the end", [](ByteReader& r) { return r.skip(11); }, true, 11},
      {"skip past the end", [](ByteReader& r) { return r.skip(12); }, false, 11},
      {"seek to the end", [](ByteReader& r) { return r.seek(11); }, true, 11},
      {"seek past the end", [](ByteReader& r) { return r.seek(12); }, false, 11},
      {"take all", [](ByteReader& r) { return r.take(11).size() == 11; }, true, 11},
      {"take too many", [](ByteReader& r) { return !r.take(12).empty(); }, false, 11},
      {"huge skip", [](ByteReader& r) { return r.skip(SIZE_MAX); }, false, 11},
  };
  for (const Case& c : cases) {
    ByteReader reader{kBytes};
    EXPECT_EQ(c.step(reader), c.result) << c.what;
    EXPECT_EQ(reader.ok(), c.result) << c.what;
    EXPECT_EQ(reader.position(), c.position) << c.what;
  }
}

TEST(ByteReaderTest, CopiesAndSubReadersStopAtTheEnd) {
  ByteReader reader{kBytes};
  reader.skip(8);
  std::array<std::uint8_t, 5> out;
  out.fill(0x55);
  // Only three bytes remain for five wanted. The three are copied and the rest is zeroed over the
  // 0x55 fill, and the call reports failure.
  EXPECT_FALSE(reader.read(out));
  EXPECT_EQ(out, (std::array<std::uint8_t, 5>{0xFE, 0xAA, 0xBB, 0, 0}));

  ByteReader outer{kBytes};
  // sub(3) gives a reader over the next three bytes and moves outer past them.
  ByteReader inner = outer.sub(3);
  EXPECT_EQ(inner.size(), 3u);
  EXPECT_EQ(outer.position(), 3u);
  EXPECT_EQ(inner.u8(), 0x01);
  // After its u8 the inner reader has two of its three bytes left, so the u32 fails even though
  // outer's data goes on.
  EXPECT_EQ(inner.u32(), 0u);
  EXPECT_FALSE(inner.ok());
  EXPECT_TRUE(outer.ok()) << "the inner reader's failure is its own";
  // Outer is at 3 of 11, so asking for 100 gives the 8 bytes left and marks outer failed.
  EXPECT_EQ(outer.sub(100).size(), 8u);
  EXPECT_FALSE(outer.ok());
}

TEST(ByteReaderTest, OffsetReadsAreZeroUnlessWhollyInside) {
  // Offset reads take no reader and keep no state. Bytes 1..2 give 0x1234. Offset 10 leaves one
  // byte for a u16 and offset 8 leaves three for a u32, so both give 0.
  EXPECT_EQ(le16_at(kBytes, 1), 0x1234);
  EXPECT_EQ(le32_at(kBytes, 3), 0x12345678u);
  EXPECT_EQ(le16_at(kBytes, 10), 0);
  EXPECT_EQ(le32_at(kBytes, 8), 0u);
  // SIZE_MAX - 1 plus four bytes would wrap past zero; the expected 0 shows the bound is not
  // fooled by the overflow.
  EXPECT_EQ(le32_at(kBytes, SIZE_MAX - 1), 0u);
}

}  // namespace
