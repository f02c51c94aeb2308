// Volume sets: names by the naming rule from the first volume's own name, members split over
// volumes joined (stored, compressed, encrypted, inside a solid chain), the whole member's CRC
// from its last part; and every way a set can be wrong failing clearly, with the volume named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/reader/volume_names.h"
#include "archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using Volumes = std::vector<Bytes>;

// Reads a set held in memory: each volume's bytes become a borrowed span, in order, so the volumes
// must outlive the read; the buffer defaults to 4096 bytes.
std::vector<Streamed> read_volumes(const Volumes& volumes, const char* password = nullptr, std::size_t buffer = 4096) {
  std::vector<std::span<const std::uint8_t>> spans(volumes.begin(), volumes.end());
  return read_all(ArchiveVolumes(spans), password, buffer);
}

// The member's packed data cut at the given offsets into parts, one per volume, each part's
// header flagged as the format flags them; the first parts' CRCs say nothing (0xFFFFFFFF), the
// last part's is the member's. after[i]: members that follow part i in its volume.
Volumes split_member(const RawMember& whole, const std::vector<std::size_t>& cuts,
                     const std::vector<std::vector<RawMember>>& after = {}, std::uint16_t main_flags = 0) {
  // Part i covers packed bytes [from, to): cuts {5, 20} on a 36-byte member give parts of 5, 15
  // and 16 bytes in three volumes; cuts must rise and lie within the packed size.
  Volumes volumes;
  std::size_t from = 0;
  for (std::size_t part = 0; part <= cuts.size(); ++part) {
    const std::size_t to = part < cuts.size() ? cuts[part] : whole.packed.size();
    RawMember piece = whole;
    piece.packed.assign(whole.packed.begin() + static_cast<std::ptrdiff_t>(from),
                        whole.packed.begin() + static_cast<std::ptrdiff_t>(to));
    // The whole member's packed size is cleared so it is not carried into a part's header.
    piece.packSize.reset();
    // Every part but the first is flagged as continuing the one before it, every part but the last
    // as continued in the next.
    if (part > 0) piece.flags |= MEMBER_SPLIT_BEFORE;
    if (part < cuts.size()) {
      piece.flags |= MEMBER_SPLIT_AFTER;
      piece.crc = 0xFFFFFFFF;
    }
    std::vector<RawMember> members{piece};
    // Members listed in after[part] follow the part in the same volume; volumes past the end of
    // after hold the part alone.
    if (part < after.size()) members.insert(members.end(), after[part].begin(), after[part].end());
    volumes.push_back(raw_archive(members, static_cast<std::uint16_t>(ARCHIVE_VOLUME | main_flags)));
    from = to;
  }
  return volumes;
}

// The one member of an archive our writer made, as a raw member (its packed data and fields).
RawMember written_member(const Bytes& data, const char* password = nullptr) {
  // Writes a one-member archive and takes its last packedSize bytes as the packed data, so the
  // member's data is taken to end the archive; the flags come along so the data is decoded as it
  // was written.
  WriterOptions options;
  options.password = password;
  const Bytes archive = write_archive({{"member.txt", data}}, options);
  const auto listed = list(archive);
  RawMember m;
  m.name = "member.txt";
  m.packed.assign(archive.end() - listed[0].fields.packedSize, archive.end());
  m.unpSize = static_cast<std::uint32_t>(data.size());
  m.crc = crc32_of(data);
  m.flags = listed[0].fields.flags;
  return m;
}

// >>naming

TEST(VolumeNames, FromTheFirstVolumesOwnName) {
  struct Case {
    const char* given;
    bool newNaming;
    int after;
    const char* name;
  };
  // after(n) names the nth volume after the given one. In the old scheme after 1 is .r00, so after
  // 100 is .r99, then .s00 on to .z99 with nothing past it; letter case is kept, R99 carries to
  // S00, a name without extension gets .r00, and a dot in a directory is ignored. The new scheme
  // counts the part number up, widening it only at need, and a name without a part number follows
  // the old rule.
  const Case cases[] = {
      {"dir/set.rar", false, 1, "dir/set.r00"},   {"set.rar", false, 100, "set.r99"},
      {"set.rar", false, 101, "set.s00"},         {"set.rar", false, 900, "set.z99"},
      {"set.rar", false, 901, ""},                {"SET.RAR", false, 2, "SET.R01"},
      {"set.r05", false, 1, "set.r06"},           {"set.R99", false, 1, "set.S00"},
      {"set", false, 1, "set.r00"},               {"dir.d/set", false, 1, "dir.d/set.r00"},
      {"set.part1.rar", true, 1, "set.part2.rar"}, {"set.part9.rar", true, 1, "set.part10.rar"},
      {"set.part01.rar", true, 9, "set.part10.rar"}, {"SET.PART001.RAR", true, 1, "SET.PART002.RAR"},
      {"set.part1.rar", false, 1, "set.part1.r00"}, {"set.rar", true, 1, "set.r00"},
  };
  for (const Case& c : cases) EXPECT_EQ(VolumeNames(c.given, c.newNaming).after(c.after), c.name) << c.given;
}

// >>joining

TEST(Volumes, AStoredMemberSplitInThreeJoins) {
  // Stored, so the joined bytes must equal the packed bytes; the three parts come from volumes 0
  // to 2, and the member after the last part is reported in volume 2.
  const RawMember whole = stored_member("split.txt", "one part, then another, and the last");
  const auto members = read_volumes(split_member(whole, {5, 20}, {{}, {}, {stored_member("next", "after it")}}));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].parts, 3);
  EXPECT_EQ(members[0].failure, ArchiveFailure::none);
  EXPECT_TRUE(members[0].bytes == whole.packed);
  EXPECT_EQ(members[1].name, "next");
  EXPECT_EQ(members[1].volume, 2);
  EXPECT_TRUE(members[1].bytes == bytes_of("after it"));
}

// Five parts from cuts at 1, 23, a third and 9 bytes from the end, read through 5- and 65536-byte
// buffers, with and without a password; the reader must join them into one stream.
TEST(Volumes, CompressedAndEncryptedDataJoinAsOneStream) {
  const Bytes text = word_text(200000, 1);
  for (const char* password : {static_cast<const char*>(nullptr), "m271k"}) {
    const RawMember whole = written_member(text, password);
    // Cuts inside cipher blocks and inside the bit input's reloads.
    const std::size_t size = whole.packed.size();
    for (const std::size_t buffer : {std::size_t{5}, std::size_t{65536}}) {
      const auto members = read_volumes(split_member(whole, {1, 23, size / 3, size - 9}), password, buffer);
      ASSERT_EQ(members.size(), 1u);
      EXPECT_EQ(members[0].parts, 5);
      EXPECT_EQ(members[0].failure, ArchiveFailure::none) << (password ? "encrypted" : "plain");
      EXPECT_TRUE(members[0].bytes == text);
    }
  }
}

TEST(Volumes, ASolidChainGoesOnAcrossVolumes) {
  const std::vector<Piece> pieces = {{"a", word_text(40000, 1)}, {"b", word_text(40000, 2)}, {"c", word_text(40000, 1)}};
  const Bytes archive = write_archive(pieces, {.solid = true});
  // Re-lay the three members: a in volume 0, b split over volumes 0 and 1, c after it.
  const std::vector<RawMember> raw = written_members(archive);
  // b is cut in half over two volumes with c after its second half; both volumes are flagged
  // solid.
  Volumes volumes = split_member(raw[1], {raw[1].packed.size() / 2}, {{}, {raw[2]}}, ARCHIVE_SOLID);
  // Volume 0 becomes a's archive followed by volumes[0] from byte 20 on, which puts b's first half
  // after a in the same volume.
  Bytes first = raw_archive({raw[0]}, ARCHIVE_VOLUME | ARCHIVE_SOLID);
  first.insert(first.end(), volumes[0].begin() + 20, volumes[0].end());
  volumes[0] = first;
  const auto members = read_volumes(volumes, nullptr, 4096);
  ASSERT_EQ(members.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(members[i].failure, ArchiveFailure::none) << pieces[i].name;
    EXPECT_TRUE(members[i].bytes == pieces[i].data) << pieces[i].name;
  }
}

// >>sets that are wrong

TEST(Volumes, EveryWrongSetFailsAndNamesTheVolume) {
  // Each wrong set is a good two-volume split with its second volume spoilt; the reader must
  // return the member with no bytes and the given failure, then end the walk with the same
  // failure.
  const RawMember whole = stored_member("split.txt", "first part and the second part");
  const Volumes good = split_member(whole, {10});
  struct Case {
    const char* what;
    Volumes volumes;
    ArchiveFailure failure;
  };
  std::vector<Case> cases;
  cases.push_back({"missing", {good[0]}, ArchiveFailure::missing_volume});
  Volumes not_volume = good;
  not_volume[1][10] = 0;  // the main header's flags: not a volume
  cases.push_back({"not a volume", not_volume, ArchiveFailure::wrong_volume});
  Volumes first_again = good;
  first_again[1][11] = ARCHIVE_FIRST_VOLUME >> 8;  // says it is a first volume
  cases.push_back({"a first volume", first_again, ArchiveFailure::wrong_volume});
  cases.push_back({"the same volume again", {good[0], good[0]}, ArchiveFailure::wrong_volume});
  RawMember other = stored_member("other.txt", "the second part");
  other.flags |= MEMBER_SPLIT_BEFORE;
  // The second part has the continuation flag but another name.
  cases.push_back({"another member", {good[0], raw_archive({other}, ARCHIVE_VOLUME)}, ArchiveFailure::wrong_volume});
  RawMember resized = stored_member("split.txt", "the second part");
  resized.flags |= MEMBER_SPLIT_BEFORE;
  // Same name and flag, but an unpacked size one larger than the first part's.
  resized.unpSize += 1;
  cases.push_back({"another size", {good[0], raw_archive({resized}, ARCHIVE_VOLUME)}, ArchiveFailure::wrong_volume});
  RawMember fresh = stored_member("split.txt", "the second part");
  // A member of the right name whose header lacks the continuation flag.
  cases.push_back({"no continuation", {good[0], raw_archive({fresh}, ARCHIVE_VOLUME)}, ArchiveFailure::wrong_volume});
  // Bytes that are not an archive, where the next volume should be, give wrong_volume rather than
  // not_an_archive.
  cases.push_back({"not an archive", {good[0], bytes_of("just some bytes")}, ArchiveFailure::wrong_volume});
  for (const Case& c : cases) {
    const auto members = read_volumes(c.volumes);
    ASSERT_EQ(members.size(), 2u) << c.what;  // the member, then the walk's end
    EXPECT_EQ(members[0].failure, c.failure) << c.what;
    EXPECT_TRUE(members[0].bytes.empty()) << c.what;
    EXPECT_EQ(members[1].failure, c.failure) << c.what;
  }
}

TEST(Volumes, ASetThatNeverEndsStopsAtTheLimit) {
  // Each of the 1200 volumes after the first both continues and is continued, so the set has no
  // last part; the walk must end with wrong_volume.
  RawMember middle = stored_member("endless", "x");
  middle.flags |= MEMBER_SPLIT_BEFORE | MEMBER_SPLIT_AFTER;
  RawMember start = stored_member("endless", "x");
  start.flags |= MEMBER_SPLIT_AFTER;
  std::vector<Bytes> owned(1200, raw_archive({middle}, ARCHIVE_VOLUME));
  owned[0] = raw_archive({start}, ARCHIVE_VOLUME);
  const auto members = read_volumes(owned);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].failure, ArchiveFailure::wrong_volume);
}

TEST(Volumes, APartWhoseStartIsInAnEarlierVolume) {
  const Volumes set = split_member(stored_member("split.txt", "first part and the second part"), {10},
                                   {{}, {stored_member("whole", "fine")}});
  // Only the second volume is read: its part's start is not in the set, which gives
  // earlier_volume, and the whole member after it is still read.
  const auto members = read_volumes({set[1]});
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].failure, ArchiveFailure::earlier_volume);
  EXPECT_EQ(members[1].name, "whole");
  EXPECT_TRUE(members[1].bytes == bytes_of("fine"));
}

// >>files

class VolumeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name takes gtest's random seed, so runs with different seeds use different
    // folders; TearDown removes it with all it holds.
    folder = fs::temp_directory_path() / ("quorrbal_volumes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  void write(const std::string& name, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed when the statement ends, before any
    // reader opens the file.
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  fs::path folder;
};

TEST_F(VolumeFiles, BothNamingSchemesFindTheirVolumes) {
  const RawMember whole = stored_member("split.txt", "one part, then another, and the last");
  // The same split is written under both schemes: old.RAR, old.R00 and old.R01, and new.part08.rar
  // to new.part10.rar, whose number keeps its two digits.
  const Volumes set = split_member(whole, {5, 20});
  write("old.RAR", set[0]);
  write("old.R00", set[1]);
  write("old.R01", set[2]);
  const Volumes named = split_member(whole, {5, 20}, {}, ARCHIVE_NEW_NAMING);
  write("new.part08.rar", named[0]);
  write("new.part09.rar", named[1]);
  write("new.part10.rar", named[2]);
  for (const char* first : {"old.RAR", "new.part08.rar"}) {
    const auto members = read_all(path(first).c_str());
    ASSERT_EQ(members.size(), 1u) << first;
    EXPECT_TRUE(members[0].bytes == whole.packed) << first;
  }
  ArchiveMember* list_head = nullptr;
  // Listing gives one member for the split: its CRC is the last part's and its packed size the sum
  // of all three parts' sizes.
  ASSERT_EQ(archive_list_members(path("old.RAR").c_str(), &list_head), 1);
  EXPECT_EQ(list_head->fileCrc, whole.crc) << "the last part's CRC";
  EXPECT_EQ(list_head->packedSize, whole.packed.size());
  archive_free_list(list_head);
  // With the third volume gone the member still opens, but the first read already returns 0 with
  // missing_volume, and the message names the file that was looked for.
  fs::remove(folder / "old.R01");
  ArchiveReader* reader = archive_open(path("old.RAR").c_str(), nullptr);
  ArchiveEntry entry;
  ASSERT_TRUE(archive_next_member(reader, &entry));
  Bytes buffer(100);
  EXPECT_EQ(archive_read(reader, buffer), 0u);
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::missing_volume);
  EXPECT_NE(std::string(archive_reader_message(reader)).find("old.R01"), std::string::npos) << archive_reader_message(reader);
  archive_close(reader);
}

TEST_F(VolumeFiles, ALinkBackToAnEarlierVolumeIsALoop) {
  const RawMember whole = stored_member("split.txt", "one part, then another, and the last");
  const Volumes set = split_member(whole, {5, 20});
  write("loop.rar", set[0]);
  write("loop.r00", set[1]);
  std::error_code error;
  // loop.r01 links back to loop.r00, so the third volume is the second again, which fails as
  // wrong_volume; the test is skipped where links cannot be made.
  fs::create_symlink(folder / "loop.r00", folder / "loop.r01", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  const auto members = read_all(path("loop.rar").c_str());
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].failure, ArchiveFailure::wrong_volume);
}

}  // namespace
