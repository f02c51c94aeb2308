// The 2.0 format against streams made by hand, not by our writer, whose results the test works
// out itself with the format's numbers written out here as the format gives them: so a fault
// that the writer and the reader would share (a row of a code table, the audio predictor) still
// shows. The code tables are sent flat (every code of one length), so each code is just the
// symbol's rank, and the bits are packed here too.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "archive/format/model20.h"
#include "archive_fixture.h"

namespace {

// >>the format's numbers

constexpr std::array<std::uint32_t, 28> kLengthBases = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                                       24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr std::array<unsigned, 28> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                   2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::array<std::uint32_t, 48> kDistanceBases = {
    0,     1,     2,     3,     4,     6,      8,      12,     16,     24,     32,     48,     64,     96,     128,    192,
    256,   384,   512,   768,   1024,  1536,   2048,   3072,   4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,
    65536, 98304, 131072, 196608, 262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr std::array<unsigned, 48> kDistanceExtra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                     7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                                     15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr std::array<std::uint32_t, 8> kShortBases = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::array<unsigned, 8> kShortExtra = {2, 2, 3, 4, 5, 6, 6, 6};

// >>bits by hand

class Bits {
 public:
  void put(std::uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
      if (used % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<std::uint8_t>(0x80 >> (used % 8));
      ++used;
    }
  }
  Bytes bytes;

 private:
  std::size_t used = 0;
};

// A flat table: every symbol of `used` gets a code of `bits` bits, its rank among them.
struct FlatTable {
  std::vector<int> used;
  unsigned bits;
  void put(Bits& out, int symbol) const {
    const auto at = std::find(used.begin(), used.end(), symbol);
    ASSERT_NE(at, used.end()) << symbol;
    out.put(static_cast<std::uint32_t>(at - used.begin()), bits);
  }
};

// A table set: the flag bits, then a bit-length code that gives symbols 0-15 four bits each
// (symbol s is code s), then each entry's length as a change from the previous lengths.
void put_table_set(Bits& out, std::uint32_t flag_bits, unsigned flag_count, const std::vector<std::uint8_t>& lengths,
                   const std::vector<std::uint8_t>& previous) {
  out.put(flag_bits, flag_count);
  for (int symbol = 0; symbol < 19; ++symbol) out.put(symbol < 16 ? 4 : 0, 4);
  for (std::size_t i = 0; i < lengths.size(); ++i) out.put((lengths[i] - previous[i]) & 15, 4);
}

std::vector<std::uint8_t> lz_lengths(const FlatTable& main, const FlatTable& distance, const FlatTable& repeat) {
  std::vector<std::uint8_t> lengths(298 + 48 + 28, 0);
  for (int s : main.used) lengths[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(main.bits);
  for (int s : distance.used) lengths[298 + static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(distance.bits);
  for (int s : repeat.used) lengths[298 + 48 + static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(repeat.bits);
  return lengths;
}

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int s = from; s < to; ++s) out.push_back(s);
  return out;
}

// >>the expected bytes, worked out plainly

struct Expected {
  Bytes bytes;
  std::array<std::uint32_t, 4> cache{};
  std::uint32_t counter = 0, lastDistance = 0, lastLength = 0;

  void copy(std::uint32_t distance, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - distance]);
  }
  void match(std::uint32_t distance, std::uint32_t length) {
    lastDistance = distance;
    lastLength = length;
    cache[counter++ % 4] = distance;
    copy(distance, length);
  }
};

// >>LZ

// One stream through every row of the length, distance, short-distance and repeat-length
// tables, the four cached distances, the repeat of the last match and a table switch that keeps
// the previous lengths, after a megabyte of literals for the far distances to reach into.
TEST(KnownStreams, EveryRowOfEveryTable) {
  std::vector<int> main_symbols = range(0, 16);
  for (int s : range(256, 298)) main_symbols.push_back(s);  // all but literals 16-255
  const FlatTable main{main_symbols, 6}, distance{range(0, 48), 6}, repeat{range(0, 28), 5};
  const auto lengths = lz_lengths(main, distance, repeat);
  Bits out;
  put_table_set(out, 0b00, 2, lengths, std::vector<std::uint8_t>(lengths.size(), 0));
  Expected expected;
  std::mt19937 random(7);
  while (expected.bytes.size() < (1u << 20) + 1000) {
    const int literal = static_cast<int>(random() % 16);
    main.put(out, literal);
    expected.bytes.push_back(static_cast<std::uint8_t>(literal));
  }
  auto far_bonus = [](std::uint32_t d) { return (d >= 0x2000 ? 1u : 0u) + (d >= 0x40000 ? 1u : 0u); };
  for (int row = 0; row < 48; ++row) {  // a match of each distance row, length rows in turn
    const int length_row = row % 28;
    const std::uint32_t length_extra = (1u << kLengthExtra[length_row]) - 1;
    const std::uint32_t distance_extra = (1u << kDistanceExtra[row]) / 3;
    main.put(out, 270 + length_row);
    out.put(length_extra, kLengthExtra[length_row]);
    distance.put(out, row);
    out.put(distance_extra, kDistanceExtra[row]);
    const std::uint32_t d = kDistanceBases[row] + 1 + distance_extra;
    expected.match(d, kLengthBases[length_row] + 3 + length_extra + far_bonus(d));
  }
  for (int row = 0; row < 28; ++row) {  // the cache, k places back, with each repeat-length row
    const int k = 1 + row % 4;
    const std::uint32_t d = expected.cache[(expected.counter - static_cast<std::uint32_t>(k)) % 4];
    const std::uint32_t length_extra = kLengthExtra[row] ? 1 : 0;
    main.put(out, 256 + k);
    repeat.put(out, row);
    out.put(length_extra, kLengthExtra[row]);
    expected.match(d, kLengthBases[row] + 2 + length_extra + (d >= 0x101 ? 1 : 0) + far_bonus(d));
  }
  for (int row = 0; row < 8; ++row) {  // short distances, then the last match again
    const std::uint32_t extra = (1u << kShortExtra[row]) - 1 - static_cast<std::uint32_t>(row % 2);
    main.put(out, 261 + row);
    out.put(extra, kShortExtra[row]);
    expected.match(kShortBases[row] + 1 + extra, 2);
    main.put(out, 256);
    expected.cache[expected.counter++ % 4] = expected.lastDistance;
    expected.copy(expected.lastDistance, expected.lastLength);
  }
  // New tables that keep the previous lengths: only the literals' codes change (to 5 bits).
  main.put(out, 269);
  FlatTable literals{range(0, 16), 5};
  std::vector<std::uint8_t> next = lengths;
  for (int s = 0; s < 298; ++s) next[static_cast<std::size_t>(s)] = s < 16 ? 5 : 0;
  put_table_set(out, 0b01, 2, next, lengths);
  for (int literal : {3, 1, 4, 1, 5, 9, 2, 6}) {
    literals.put(out, literal);
    expected.bytes.push_back(static_cast<std::uint8_t>(literal));
  }
  const Extracted got = extract_crafted(out.bytes, expected.bytes);
  ASSERT_TRUE(got.ok) << archive_failure_text(got.failure);
  EXPECT_TRUE(got.bytes == expected.bytes);
}

// >>audio

// The predictor as the format describes it, step by step, for the expected bytes.
struct PlainChannel {
  int w[5] = {}, d[4] = {}, lastDelta = 0, lastByte = 0;
  unsigned err[11] = {}, count = 0;

  std::uint8_t decode(int coded, int& channel_delta) {
    ++count;
    d[3] = d[2];
    d[2] = d[1];
    d[1] = lastDelta - d[0];
    d[0] = lastDelta;
    const int p = ((8 * lastByte + w[0] * d[0] + w[1] * d[1] + w[2] * d[2] + w[3] * d[3] + w[4] * channel_delta) >> 3) & 0xFF;
    const int x = (p - coded) & 0xFF;
    const int i = static_cast<std::int8_t>(coded) * 8;
    const int terms[5] = {d[0], d[1], d[2], d[3], channel_delta};
    err[0] += static_cast<unsigned>(std::abs(i));
    for (int k = 0; k < 5; ++k) {
      err[1 + 2 * k] += static_cast<unsigned>(std::abs(i - terms[k]));
      err[2 + 2 * k] += static_cast<unsigned>(std::abs(i + terms[k]));
    }
    channel_delta = lastDelta = static_cast<std::int8_t>(x - lastByte);
    lastByte = x;
    if (count % 32 == 0) {
      int best = 0;
      for (int k = 1; k < 11; ++k) {
        if (err[k] < err[best]) best = k;
      }
      for (unsigned& e : err) e = 0;
      if (best > 0) {
        int& weight = w[(best - 1) / 2];
        if (best % 2 == 1 && weight >= -16) --weight;
        if (best % 2 == 0 && weight < 16) ++weight;
      }
    }
    return static_cast<std::uint8_t>(x);
  }
};

TEST(KnownStreams, TheAudioPredictorOnTwoChannels) {
  const FlatTable audio{range(0, 257), 9};
  std::vector<std::uint8_t> lengths(2 * 257, 9);
  Bits out;
  put_table_set(out, 0b1001, 4, lengths, std::vector<std::uint8_t>(lengths.size(), 0));  // audio, two channels
  PlainChannel channels[2];
  int channel_delta = 0;
  Bytes expected;
  std::mt19937 random(11);
  for (int i = 0; i < 4000; ++i) {
    const int coded = (static_cast<int>(random() % 41) - 20) & 0xFF;  // small changes either way, as sound has
    audio.put(out, coded);
    expected.push_back(channels[i % 2].decode(coded, channel_delta));
  }
  const Extracted got = extract_crafted(out.bytes, expected);
  ASSERT_TRUE(got.ok) << archive_failure_text(got.failure);
  EXPECT_TRUE(got.bytes == expected);
}

// Every 32nd byte the smallest error sum picks the weight to move; on a tie the lowest index
// wins (index 0 moves none; 2k + 1 lowers weight k, 2k + 2 raises it).
TEST(KnownStreams, ATieOfErrorSumsGoesToTheLowestIndex) {
  struct Case {
    std::vector<int> smallest;  // the indexes holding the smallest sum
    std::array<std::int32_t, 5> weights;
  };
  const Case cases[] = {
      {{3, 5}, {0, -1, 0, 0, 0}},  {{2, 1}, {-1, 0, 0, 0, 0}}, {{10, 9}, {0, 0, 0, 0, -1}},
      {{4, 8}, {0, 1, 0, 0, 0}},   {{0, 7}, {0, 0, 0, 0, 0}},  {{6, 10}, {0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    AudioChannel channel;
    channel.error.fill(1000);
    for (int index : c.smallest) channel.error[static_cast<std::size_t>(index)] = 7;
    audio_retune(channel);
    EXPECT_EQ(channel.weight, c.weights) << c.smallest[0] << " and " << c.smallest[1];
    for (std::uint32_t e : channel.error) EXPECT_EQ(e, 0u);
  }
}

}  // namespace
