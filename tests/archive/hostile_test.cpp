// Hostile archives: headers and packed data made to lie. Each case must end in a clean failure
// (or, where the data is merely odd, a well-defined result), never a crash, an endless loop or
// a huge allocation; under AddressSanitizer no byte is touched outside its buffer.
#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace {

// >>packed data

TEST(HostileData, ARepeatCodeBeforeTheFirstEntryCountsAsZero) {
  // Bit lengths: "0" is symbol 16 (repeat the entry before), "10" symbol 0 (delta 0), "11"
  // symbol 1 (delta 1). The first code repeats an entry that does not exist: it must give 0,
  // else 'A' and the table switch would not be the only codes and "AAAA" would not come out.
  CraftedStream s;
  s.bits(0, 2);
  for (int symbol = 0; symbol < kBitLengthSymbols; ++symbol) {
    s.bits(symbol == 16 ? 1 : (symbol == 0 || symbol == 1) ? 2 : 0, 4);
  }
  std::vector<int> lengths(kLzTableSize, 0);
  lengths['A'] = 1;
  lengths[kTableSwitch] = 1;
  s.bits(0, 1);  // repeat ...
  s.bits(3, 2);  // ... six times, before entry 0
  for (int i = 6; i < kLzTableSize; ++i) s.bits(lengths[i] ? 0b11 : 0b10, 2);
  for (int i = 0; i < 4; ++i) s.bits(0, 1);  // 'A' is code "0"
  const Extracted out = extract_crafted(s.finish(), "AAAA");
  EXPECT_TRUE(out.ok) << archive_failure_text(out.failure);
}

TEST(HostileData, DistancesReachOnlyOverBytesAlreadyMade) {
  const std::map<int, int> main = {{'A', 2}, {'B', 2}, {kMatchFirst, 2}, {kTableSwitch, 2}};
  const std::map<int, int> slots = {{1, 1}, {2, 1}};  // distances 2 and 3
  {
    CraftedStream s;  // "AB" then three bytes from 2 back: fine
    s.lz_tables(main, slots);
    s.symbol('A');
    s.symbol('B');
    s.symbol(kMatchFirst);
    s.distance(1);
    EXPECT_TRUE(extract_crafted(s.finish(), "ABABA").ok);
  }
  CraftedStream s;  // "AB" then three bytes from 3 back: before the first byte
  s.lz_tables(main, slots);
  s.symbol('A');
  s.symbol('B');
  s.symbol(kMatchFirst);
  s.distance(2);
  EXPECT_EQ(extract_crafted(s.finish(), "ABxyz").failure, ArchiveFailure::corrupt_data);
}

TEST(HostileData, RepeatsAndCachedDistancesBeforeAnyMatchAreCorrupt) {
  for (int symbol : {kRepeatLast, kCacheFirst, kCacheFirst + 3}) {
    CraftedStream s;
    s.lz_tables({{'A', 1}, {symbol, 2}, {kTableSwitch, 2}});
    s.symbol('A');
    s.symbol(symbol);
    s.bits(0, 8);
    EXPECT_EQ(extract_crafted(s.finish(), "AAAAAAAA").failure, ArchiveFailure::corrupt_data) << symbol;
  }
}

TEST(HostileData, TablesThatMakeNoBytesStillEnd) {
  {
    CraftedStream s;  // only "repeat the last match", which has length 0 and distance 0
    s.lz_tables({{kRepeatLast, 1}, {kTableSwitch, 1}});
    for (int i = 0; i < 100; ++i) s.symbol(kRepeatLast);
    EXPECT_EQ(extract_crafted(s.finish(), std::string(1000, 'x')).failure, ArchiveFailure::corrupt_data);
  }
  {
    CraftedStream s;  // table switches on and on (the switch is code "0"), then the input is gone
    s.lz_tables({{'A', 2}, {'B', 2}, {kTableSwitch, 1}});
    EXPECT_EQ(extract_crafted(s.finish(), std::string(20000, 'A')).failure, ArchiveFailure::corrupt_data);
  }
  {
    CraftedStream s;  // the same in audio mode
    s.audio_table({{0, 2}, {1, 2}, {kAudioTableSwitch, 1}});
    EXPECT_EQ(extract_crafted(s.finish(), std::string(20000, 'A')).failure, ArchiveFailure::corrupt_data);
  }
}

TEST(HostileData, InputThatRunsOutFails) {
  const Bytes text = word_text(50000, 1);
  const Bytes good = write_archive({{"crafted", text}});
  const auto members = list(good);
  ASSERT_EQ(members.size(), 1u);
  RawMember cut = compressed({}, std::string(text.begin(), text.end()));
  const std::size_t data_start = 7 + 13 + 32 + 7;
  cut.packed.assign(good.begin() + data_start, good.begin() + data_start + members[0].fields.packedSize / 2);
  EXPECT_EQ(extract(raw_archive({cut}), "crafted").failure, ArchiveFailure::corrupt_data);
  // The same with PACK_SIZE still claiming the whole: the archive ends first.
  cut.packSize = members[0].fields.packedSize;
  EXPECT_EQ(extract(raw_archive({cut}), "crafted").failure, ArchiveFailure::truncated);
}

TEST(HostileData, MoreBytesThanTheSizeSaysIsCorrupt) {
  CraftedStream s;  // a match that runs past the member's end
  s.lz_tables({{'A', 2}, {kMatchFirst + 7, 2}, {kTableSwitch, 2}}, {{0, 1}, {1, 1}});
  s.symbol('A');
  s.symbol(kMatchFirst + 7);  // ten bytes at distance 1
  s.distance(0);
  EXPECT_EQ(extract_crafted(s.finish(), "AAAA").failure, ArchiveFailure::corrupt_data);
}

TEST(HostileData, ACrcMismatchHandsOutNothing) {
  RawMember m = stored_member("m", "genuine");
  m.crc ^= 1;
  const Extracted out = extract(raw_archive({m}), "m");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.failure, ArchiveFailure::crc_mismatch);
  EXPECT_TRUE(out.bytes.empty());
}

// >>sizes

TEST(HostileSizes, SizesNoDataCouldGiveAreRefusedBeforeAnyAllocation) {
  struct Case {
    std::uint8_t method;
    std::uint32_t packed;
    std::uint32_t unpacked;
  };
  const Case cases[] = {
      {0x33, 16, 0x80000000u},        // 2 GB: the remaining count would be negative
      {0x33, 16, 0xFFFFFFFFu},
      {0x33, 10, 10 * 2080 + 1},      // beyond the densest coding
      {kMethodStored, 10, 11},        // stored data is its own size
  };
  for (const Case& c : cases) {
    RawMember m;
    m.name = "big";
    m.packed = random_bytes(c.packed, 1);
    m.unpSize = c.unpacked;
    m.method = c.method;
    archive_reset_peak_bytes();
    EXPECT_EQ(extract(raw_archive({m}), "big").failure, ArchiveFailure::too_large) << c.unpacked;
    EXPECT_LT(archive_peak_bytes(), 100000u);
  }
}

TEST(HostileSizes, AClaimedSizeCostsOnlyWhatIsReallyDecoded) {
  // Real packed data of 1.2 MB of random bytes, under a header claiming 2 GB - 1 bytes.
  const Bytes noise = random_bytes(1200000, 2);
  const Bytes good = write_archive({{"crafted", noise}});
  RawMember m = compressed({}, "");
  m.packed.assign(good.begin() + 7 + 13 + 32 + 7, good.end());
  m.unpSize = 0x7FFFFFFF;
  archive_reset_peak_bytes();
  EXPECT_EQ(extract(raw_archive({m}), "crafted").failure, ArchiveFailure::corrupt_data);
  EXPECT_LT(archive_peak_bytes(), std::size_t{64} << 20);
}

TEST(HostileSizes, EncryptedStoredDataOfAnyLengthStaysInItsBuffers) {
  for (std::uint32_t packed : {87u, 90u, 96u, 100u}) {
    RawMember m = stored_member("s", std::string(87, 's'));
    m.flags |= MEMBER_ENCRYPTED;
    m.packed = random_bytes(packed, packed);
    const Extracted out = extract(raw_archive({m}), "s", "password");
    EXPECT_EQ(out.failure, ArchiveFailure::crc_mismatch) << packed;
  }
}

// >>headers

// Each header one below the smallest size of its kind (a block head is 7 bytes, a file header
// 32), and others that lie: the list ends there, keeping what came before, and the reader reads
// no byte of what follows into its header buffer (a long member follows, so a header read that
// went on would run past the buffer).
TEST(HostileHeaders, BrokenHeadersEndTheListWithWhatCameBefore) {
  const RawMember good = stored_member("good", "ok");
  const RawMember after = stored_member("after", std::string(5000, 'x'));
  std::vector<std::pair<const char*, RawMember>> cases;
  RawMember m = stored_member("bad", "data");
  m.headSize = 6;
  cases.push_back({"HEAD_SIZE 6, below a block head", m});
  m = stored_member("", "data");
  m.headSize = 31;
  cases.push_back({"HEAD_SIZE 31, below a file header", m});
  m = stored_member("bad", "data");
  m.headSize = 20;
  cases.push_back({"HEAD_SIZE 20", m});
  m = stored_member("bad", "data");
  m.headSize = 60000;
  cases.push_back({"HEAD_SIZE past the end", m});
  m = stored_member("bad", "data");
  m.nameSize = 200;
  cases.push_back({"the name runs past HEAD_SIZE", m});
  for (const auto& [what, broken] : cases) {
    const Bytes archive = raw_archive({good, broken, after});
    const auto members = list(archive);
    ASSERT_EQ(members.size(), 1u) << what;
    EXPECT_EQ(archive_last_failure(), ArchiveFailure::bad_header) << what;
    EXPECT_TRUE(extract(archive, "good").ok) << what;
    EXPECT_EQ(extract(archive, "bad").failure, ArchiveFailure::member_not_found) << what;
  }
}

TEST(HostileHeaders, DataPastTheEndIsListedButNotExtracted) {
  RawMember m = stored_member("cut", "only part of it");
  m.packSize = 1000;
  const Bytes archive = raw_archive({m});
  EXPECT_EQ(list(archive).size(), 1u);
  EXPECT_EQ(extract(archive, "cut").failure, ArchiveFailure::truncated);
}

TEST(HostileHeaders, SourcesThatAreNoArchive) {
  Bytes short_main = marker_and_main_header();
  short_main[12] = 12;  // main HEAD_SIZE below 13
  Bytes long_main = marker_and_main_header();
  long_main[12] = 200;  // main header past the end
  const Bytes cases[] = {{}, bytes_of("Rar!"), bytes_of("PK\x03\x04 not a rar archive at all"),
                         Bytes{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                         short_main, long_main};
  for (const Bytes& bytes : cases) {
    MemoryArchive memory{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    ArchiveMember sentinel{};
    ArchiveMember* first = &sentinel;
    EXPECT_EQ(archive_list_members(&memory, &first), 0);
    EXPECT_EQ(first, &sentinel);
    EXPECT_EQ(archive_last_failure(), ArchiveFailure::not_an_archive);
    EXPECT_EQ(extract(bytes, "x").failure, ArchiveFailure::not_an_archive);
  }
  // An archive without members lists none, with a null head.
  ArchiveMember sentinel{};
  ArchiveMember* first = &sentinel;
  const Bytes empty = marker_and_main_header();
  MemoryArchive memory{empty.data(), static_cast<std::uint32_t>(empty.size()), 0};
  EXPECT_EQ(archive_list_members(&memory, &first), 0);
  EXPECT_EQ(first, nullptr);
}

TEST(HostileHeaders, OtherFormatsAreRefused) {
  for (std::uint8_t version : {0, 12, 21, 26, 29, 36, 50}) {
    RawMember m = stored_member("v", "versioned");
    m.version = version;
    EXPECT_EQ(extract(raw_archive({m}), "v").failure, ArchiveFailure::unsupported_format) << int{version};
  }
  RawMember older = stored_member("v", "versioned");
  older.version = 13;
  EXPECT_TRUE(extract(raw_archive({older}), "v").ok);
  older.flags |= MEMBER_ENCRYPTED;  // with the 1.5 cipher: the plain text under a password is garbled
  EXPECT_EQ(extract(raw_archive({older}), "v", "pw").failure, ArchiveFailure::crc_mismatch);
  // Dictionaries of 2 and 4 MB are beyond the 2.0 window; 1 MB (and a folder's bits) are not.
  const Bytes text = word_text(3000, 1);
  for (const auto& [bits, failure] : {std::pair{0x00A0, ArchiveFailure::unsupported_format},
                                      std::pair{0x00C0, ArchiveFailure::unsupported_format},
                                      std::pair{0x0080, ArchiveFailure::none}}) {
    const Bytes archive = write_archive({{"crafted", text}});
    Bytes changed = archive;
    changed[7 + 13 + 3] = static_cast<std::uint8_t>((changed[7 + 13 + 3] & 0x1F) | bits);
    EXPECT_EQ(extract(changed, "crafted").failure, failure) << bits;
  }
}

TEST(HostileHeaders, LongNamesAndPasswords) {
  const std::string long_name(300, 'n');
  const Bytes archive = raw_archive({stored_member(long_name, "long")});
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name.size(), kMaxMemberName);
  EXPECT_EQ(members[0].fields.nameSize, kMaxMemberName);
  EXPECT_TRUE(extract(archive, members[0].name.c_str()).ok);
  EXPECT_EQ(extract(archive, long_name.c_str()).failure, ArchiveFailure::bad_argument);
  EXPECT_EQ(extract(archive, members[0].name.c_str(), std::string(255, 'p').c_str()).failure,
            ArchiveFailure::bad_argument);
  EXPECT_TRUE(extract(archive, members[0].name.c_str(), std::string(254, 'p').c_str()).ok);
}

TEST(HostileHeaders, ASolidMemberWithNothingBeforeItIsCorrupt) {
  const Bytes good = write_archive({{"first", word_text(1000, 1)}, {"second", word_text(1000, 2)}}, {.solid = true});
  const auto members = list(good);
  ASSERT_EQ(members.size(), 2u);
  // Drop the first member: the second still claims to continue it.
  const std::size_t first_end = 7 + 13 + 32 + 5 + members[0].fields.packedSize;
  Bytes archive(good.begin(), good.begin() + 20);
  archive.insert(archive.end(), good.begin() + static_cast<std::ptrdiff_t>(first_end), good.end());
  EXPECT_EQ(extract(archive, "second").failure, ArchiveFailure::corrupt_data);
}

// >>mutations

// Damage of every kind (bytes changed anywhere, archives cut short) must never yield something
// else: each extraction either fails with a reason or gives exactly one member's original bytes;
// the streaming reader likewise hands out a verdict of none only for an original member.
TEST(HostileMutations, DamagedArchivesGiveTheOriginalBytesOrAReason) {
  WriterOptions options;
  options.solid = true;
  options.password = "pw";
  options.blockSymbols = 300;
  const std::vector<Piece> pieces = {{"a", word_text(3000, 1)},
                                     {"b", bytes_of("stored"), MemberPacking::stored},
                                     {"c", random_bytes(500, 2), MemberPacking::audio, 2},
                                     {"d", word_text(2000, 3)}};
  const Bytes archive = write_archive(pieces, options);
  const Bytes plain = write_archive({pieces[0], pieces[3]}, {.blockSymbols = 300});
  auto is_original = [&](const Bytes& bytes) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& piece) { return piece.data == bytes; });
  };
  std::mt19937 random(42);
  int failed = 0, whole = 0;
  for (int round = 0; round < 800; ++round) {
    Bytes damaged = round % 2 ? archive : plain;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
    if (round % 7 == 0) damaged.resize(random() % damaged.size());
    const char* password = round % 3 ? "pw" : nullptr;
    std::vector<Extracted> results;
    for (const auto& member : list(damaged)) results.push_back(extract(damaged, member.name.c_str(), password));
    results.push_back(extract(damaged, "d", "pw"));
    for (const Extracted& out : results) {
      if (out.ok) {
        EXPECT_TRUE(is_original(out.bytes)) << "round " << round;
        ++whole;
      } else {
        EXPECT_NE(out.failure, ArchiveFailure::none) << "round " << round;
        ++failed;
      }
    }
    for (const Streamed& member : read_all(std::span<const std::uint8_t>(damaged), password, 100)) {
      if (member.failure == ArchiveFailure::none && member.name != "<end>") {
        EXPECT_TRUE(is_original(member.bytes)) << "round " << round << ", " << member.name;
      }
    }
  }
  EXPECT_GT(failed, 100);
  EXPECT_GT(whole, 100);
}

}  // namespace
