// Round trips through the writer and the reader, one data shape per kind of symbol: the
// writer's counts show that the kind was really coded, the reader must give the bytes back.
#include <gtest/gtest.h>

#include <cmath>

#include "archive_fixture.h"
#include "base/byte_reader.h"

namespace {

// >>data shapes

// Copies of every length from 3 to 257 out of a random block, each followed by bytes that stop
// the match: matches of every length row, all nearer than 0x2000.
Bytes every_length(unsigned seed) {
  Bytes data = random_bytes(4096, seed);
  std::mt19937 random(seed + 1000);  // not the sequence of the random block
  for (std::uint32_t length = 3; length <= 257; ++length) {
    const std::size_t from = random() % (4096 - 300);
    for (std::uint32_t i = 0; i < length; ++i) data.push_back(data[from + i]);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(data[from + length + i] ^ 0x5A));
  }
  return data;
}

// A random megabyte, then for every distance row a copy of 16 bytes from a distance inside
// that row, with random bytes between the copies.
Bytes every_distance(unsigned seed) {
  Bytes data = random_bytes(1040000, seed);
  std::mt19937 random(seed + 1000);  // not the sequence of the random block
  for (int row = 0; row < kDistanceSymbols; ++row) {
    const std::uint32_t distance = kDistanceBase[row] + 1 + ((std::uint32_t{1} << kDistanceBits[row]) - 1) / 2;
    for (int i = 0; i < 16; ++i) data.push_back(data[data.size() - distance]);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(random()));
  }
  return data;
}

// Copies at a distance that returns every `cycle` copies (1: always the same, with changing
// lengths), so the distance comes from the cache `cycle` places back; and equal copies at equal
// spacing, which repeat the last match exactly.
Bytes cached_distances(int cycle, unsigned seed) {
  Bytes data = random_bytes(65536, seed);
  std::mt19937 random(seed + 1000);  // not the sequence of the random block
  const std::uint32_t distances[4] = {5000, 9000, 15000, 30000};
  for (int step = 0; step < 200; ++step) {
    const std::uint32_t distance = distances[step % cycle];
    const int length = cycle == 1 ? 10 + step % 2 : 12;
    for (int i = 0; i < length; ++i) data.push_back(data[data.size() - distance]);
    for (int i = 0; i < 6; ++i) data.push_back(static_cast<std::uint8_t>(random()));
  }
  return data;
}

Bytes repeated_pattern(unsigned seed) {
  const Bytes pattern = random_bytes(8, seed);
  std::mt19937 random(seed + 1000);  // not the sequence of the random block
  Bytes data;
  for (int step = 0; step < 300; ++step) {
    data.insert(data.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(random()));
  }
  return data;
}

// Random bytes with two-byte repeats at distances of every short-distance row.
Bytes short_distances(unsigned seed) {
  Bytes data = random_bytes(512, seed);
  std::mt19937 random(seed + 1000);  // not the sequence of the random block
  for (int round = 0; round < 20; ++round) {
    for (int row = 0; row < 8; ++row) {
      const std::uint32_t distance = kShortBase[row] + 1 + random() % (1u << kShortBits[row]);
      const std::size_t from = data.size() - distance;
      data.push_back(data[from]);
      data.push_back(data[from + 1]);
      data.push_back(static_cast<std::uint8_t>(data[from + 2] ^ 0x81));
      for (int i = 0; i < 5; ++i) data.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  return data;
}

// Interleaved channels of smooth waves with a little noise: what audio mode is for.
Bytes audio_channels(int channels, std::size_t frames, unsigned seed) {
  std::mt19937 random(seed + 1000);  // not the sequence of the random block
  Bytes data;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (int c = 0; c < channels; ++c) {
      const double wave = 90 * std::sin(frame * (0.01 + 0.007 * c)) + 30 * std::sin(frame * 0.13);
      data.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(wave) + static_cast<int>(random() % 5)));
    }
  }
  return data;
}

// >>helpers

// Writes one member of data, checks that it comes back, returns the writer's counts.
WriterStats round_trip(const Bytes& data, WriterOptions options = {}, MemberPacking packing = MemberPacking::compressed,
                       int channels = 1) {
  WriterStats stats;
  const Bytes archive = write_archive({{"data.bin", data, packing, channels}}, options, &stats);
  EXPECT_FALSE(archive.empty());
  const Extracted out = extract(archive, "data.bin", options.password);
  EXPECT_TRUE(out.ok) << archive_failure_text(out.failure);
  EXPECT_TRUE(out.bytes == data);
  return stats;
}

// >>tests

TEST(RoundTrip, MatchesOfEveryLengthRow) {
  const WriterStats stats = round_trip(every_length(1));
  EXPECT_GT(stats.literals, 0u);
  for (int row = 0; row < 28; ++row) EXPECT_GT(stats.lengthRows[row], 0u) << "length row " << row;
}

TEST(RoundTrip, MatchesOfEveryDistanceRow) {
  WriterOptions options;
  options.effort = 256;  // find the far copies in a megabyte of random bytes
  const WriterStats stats = round_trip(every_distance(2), options);
  for (int row = 0; row < kDistanceSymbols; ++row) EXPECT_GT(stats.distanceRows[row], 0u) << "distance row " << row;
}

TEST(RoundTrip, DistancesFromEachCacheSlot) {
  for (int cycle = 1; cycle <= 4; ++cycle) {
    const WriterStats stats = round_trip(cached_distances(cycle, 3));
    EXPECT_GT(stats.cacheHits[cycle - 1], 0u) << "cache slot " << cycle;
  }
}

TEST(RoundTrip, RepeatsOfTheLastMatch) { EXPECT_GT(round_trip(repeated_pattern(4)).repeats, 0u); }

TEST(RoundTrip, ShortDistancesOfEveryRow) {
  const WriterStats stats = round_trip(short_distances(5));
  for (int row = 0; row < 8; ++row) EXPECT_GT(stats.shortRows[row], 0u) << "short row " << row;
}

TEST(RoundTrip, NewTableSetsInsideAMember) {
  WriterOptions options;
  options.blockSymbols = 50;
  EXPECT_GT(round_trip(word_text(20000, 6), options).tableSets, 20u);
}

TEST(RoundTrip, SmallAndUniformMembers) {
  for (const Bytes& data : {Bytes{'x'}, bytes_of("hello"), Bytes(300000, 0), Bytes(70000, 0xFF), random_bytes(3000, 7)}) {
    round_trip(data);
  }
}

TEST(RoundTrip, AMemberLongerThanTheWindowWrapsItRoundCleanly) {
  Bytes data = word_text(1500000, 8);
  const Bytes noise = random_bytes(600000, 9);
  data.insert(data.begin() + 700000, noise.begin(), noise.end());
  round_trip(data);
}

TEST(RoundTrip, AudioModeWithEachChannelCount) {
  for (int channels = 1; channels <= 4; ++channels) {
    SCOPED_TRACE(channels);
    WriterOptions options;
    options.blockSymbols = 4000;  // table switches inside the member, in every channel's turn
    const Bytes data = audio_channels(channels, 20011, static_cast<unsigned>(channels));
    const WriterStats stats = round_trip(data, options, MemberPacking::audio, channels);
    EXPECT_EQ(stats.audioBytes, data.size());
    EXPECT_GT(stats.tableSets, 1u);
    // Predicted deltas are small, so audio mode beats plain LZ on this data.
    const Bytes lz = write_archive({{"data.bin", data}});
    const Bytes audio = write_archive({{"data.bin", data, MemberPacking::audio, channels}});
    EXPECT_LT(audio.size(), lz.size());
  }
}

TEST(RoundTrip, WrittenHeadersListAsWritten) {
  const Bytes text = word_text(5000, 10);
  const Bytes archive = write_archive({{"docs\\readme.txt", text}, {"raw.bin", bytes_of("12345"), MemberPacking::stored}});
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, "docs\\readme.txt");
  EXPECT_EQ(members[0].fields.unpackedSize, text.size());
  EXPECT_LT(members[0].fields.packedSize, text.size());
  EXPECT_EQ(members[0].fields.fileCrc, crc32_of(text));
  EXPECT_EQ(members[0].fields.unpackVersion, 20);
  EXPECT_EQ(members[0].fields.method, 0x33);
  EXPECT_EQ(members[1].fields.method, kMethodStored);
  EXPECT_EQ(members[1].fields.packedSize, 5u);
  const Extracted five = extract(archive, "RAW.BIN");
  EXPECT_TRUE(five.ok);
  EXPECT_EQ(five.bytes, bytes_of("12345"));
}

// Each header's CRC field holds the low half of the CRC-32 of the header after it, in the
// writer's archives as in real ones (see the corpus test).
TEST(RoundTrip, HeaderCrcsAreThoseOfRealArchives) {
  const Bytes archive = write_archive({{"a.txt", word_text(100, 1)}, {"b.txt", word_text(50, 2)}});
  std::size_t pos = 7;
  int headers = 0;
  while (pos + 7 <= archive.size()) {
    const std::size_t size = archive[pos + 5] | archive[pos + 6] << 8;
    const std::uint32_t stored = archive[pos] | archive[pos + 1] << 8;
    EXPECT_EQ(stored, crc32_of(std::span(archive).subspan(pos + 2, size - 2)) & 0xFFFF);
    ++headers;
    pos += size + (archive[pos + 2] == 0x74 ? le32_at(archive, pos + 7) : 0);
  }
  EXPECT_EQ(headers, 3);
}

}  // namespace
