// The 2.0 decoder on hand-made streams whose result is known without the writer: a window
// filled and wrapped, then copies from the far end of it.
#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace {

// The plain meaning of a match: length bytes, each the byte distance back.
void copy_back(Bytes& out, std::uint32_t distance, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
}

// A copy from almost a whole window back lands just behind its own source: the source lies a
// few bytes ahead of it in the window, inside the bytes it overwrites, and must be read before
// they are. (Members above about 15.8 MB of text met such copies and came out wrong.)
TEST(Unpack20, CopiesFromTheFarEndOfTheWindowReadTheOldBytes) {
  constexpr int kLong = kMatchFirst + 27;  // length 224 + 3 + 5 bits
  constexpr int kNine = kMatchFirst + 6;   // length 6 + 3, two more at this distance
  CraftedStream s;
  std::map<int, int> main = {{kLong, 5}, {kNine, 5}, {kTableSwitch, 5}};
  for (int literal = 0; literal < 16; ++literal) main[literal] = 5;
  s.lz_tables(main, {{7, 1}, {47, 1}});  // distances 13-16 and 983041-1048576
  Bytes expected;
  for (int literal = 0; literal < 16; ++literal) {
    s.symbol(literal);
    expected.push_back(static_cast<std::uint8_t>(literal));
  }
  while (expected.size() < kWindowSize) {  // fill the window with copies from 16 back
    s.symbol(kLong);
    s.bits(31, 5);
    s.distance(7);
    s.bits(3, 2);
    copy_back(expected, 16, 258);
  }
  for (std::uint32_t distance : {kWindowSize - 2, kWindowSize - 5, kWindowSize}) {
    s.symbol(kNine);
    s.distance(47);
    s.bits(distance - kDistanceBase[47] - 1, 16);
    copy_back(expected, distance, 11);
  }
  const Extracted out = extract_crafted(s.finish(), expected);
  ASSERT_TRUE(out.ok) << archive_failure_text(out.failure);
  EXPECT_TRUE(out.bytes == expected);
}

}  // namespace
