// Listing and the block layout: member fields, blocks of other kinds (sub-blocks too) passed
// over, data found at HEAD_SIZE after header extras, the high size words, file and memory
// sources, and the member-name comparison.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive_fixture.h"

namespace {

TEST(Listing, BlocksOfOtherKindsAndSubBlocksArePassedOver) {
  Bytes archive = marker_and_main_header();
  append_block(archive, 0x77, 11, 20);  // a sub-block with data, before the first member
  append_member(archive, stored_member("first.txt", "one"));
  append_block(archive, 0x75, 5, 0);    // a comment block
  append_block(archive, 0x77, 4, 9);
  append_block(archive, 0x7A, 20, 33);  // a later archiver's sub-header
  append_member(archive, stored_member("second.txt", "two"));
  append_block(archive, 0x7B, 0, 0);    // end of archive
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].name, "second.txt");
  EXPECT_EQ(extract(archive, "second.txt").bytes, bytes_of("two"));
}

TEST(Listing, DataStartsAtTheHeadersEndEvenAfterExtraFields) {
  RawMember member = stored_member("salted.txt", "payload");
  member.afterName = Bytes(8, 0xAB);  // what a salt or extended times would take
  const Bytes archive = raw_archive({member, stored_member("next.txt", "after")});
  EXPECT_EQ(extract(archive, "salted.txt").bytes, bytes_of("payload"));
  EXPECT_EQ(extract(archive, "next.txt").bytes, bytes_of("after"));
}

TEST(Listing, HighSizeWordsComeBeforeTheName) {
  RawMember small = stored_member("large-flag.txt", "fits in 32 bits");
  small.flags |= MEMBER_LARGE;
  RawMember huge = stored_member("huge.bin", "pretends to be 4 GB");
  huge.flags |= MEMBER_LARGE;
  huge.highUnp = 1;
  const Bytes archive = raw_archive({small, huge});
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, "large-flag.txt");
  EXPECT_EQ(members[1].fields.unpackedSize, 0xFFFFFFFFu);
  EXPECT_EQ(extract(archive, "large-flag.txt").bytes, bytes_of("fits in 32 bits"));
  EXPECT_EQ(extract(archive, "huge.bin").failure, ArchiveFailure::too_large);
}

TEST(Listing, TheOlderMarkerIsAnArchiveToo) {
  Bytes archive = raw_archive({stored_member("old.txt", "zentak")});
  std::memcpy(archive.data(), "Zentak!", 7);
  EXPECT_EQ(extract(archive, "old.txt").bytes, bytes_of("zentak"));
}

TEST(Listing, FieldsAsStored) {
  RawMember m = stored_member("Music\\Tune.xm", "tune");
  m.version = 29;
  const auto members = list(raw_archive({m}));
  ASSERT_EQ(members.size(), 1u);
  const ArchiveMember& f = members[0].fields;
  EXPECT_EQ(f.nameSize, 13);
  EXPECT_EQ(f.packedSize, 4u);
  EXPECT_EQ(f.unpackedSize, 4u);
  EXPECT_EQ(f.hostOs, 3);
  EXPECT_EQ(f.fileCrc, crc32_of(bytes_of("tune")));
  EXPECT_EQ(f.fileTime, 0x5A210000u);
  EXPECT_EQ(f.unpackVersion, 29);  // listed, though it cannot be extracted
  EXPECT_EQ(f.method, kMethodStored);
  EXPECT_EQ(f.attributes, 0x20u);
}

TEST(Listing, AFileAndTheSameBytesInMemoryAgree) {
  const Bytes archive = write_archive({{"a.txt", word_text(3000, 1)}, {"b.txt", word_text(2000, 2)}});
  const auto path = std::filesystem::temp_directory_path() / "quorrbal_archive_listing_test.rar";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
  ArchiveMember* first = nullptr;
  EXPECT_EQ(archive_list_members(path.c_str(), &first), 2);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->next->name, "b.txt");
  archive_free_list(first);
  void* data = nullptr;
  int size = 0;
  ASSERT_EQ(archive_extract_member(&data, &size, "b.txt", path.c_str(), nullptr), 1);
  EXPECT_TRUE(Bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size) == word_text(2000, 2));
  std::free(data);
  std::filesystem::remove(path);
}

TEST(Listing, AMissingFileListsNothingAndLeavesTheHeadAlone) {
  ArchiveMember sentinel{};
  ArchiveMember* first = &sentinel;
  EXPECT_EQ(archive_list_members("./no-such-archive.rar", &first), 0);
  EXPECT_EQ(first, &sentinel);
  EXPECT_EQ(archive_last_failure(), ArchiveFailure::cannot_open);
}

// A folder opens as a file on some systems and then fails its first read: it is no archive,
// and the failure stays a result (the file stream's exception never leaves the reader).
TEST(Listing, AFolderGivenAsTheArchiveCannotBeOpened) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quorrbal_folder.rar";
  std::filesystem::create_directories(folder);
  ArchiveMember* first = nullptr;
  EXPECT_EQ(archive_list_members(folder.c_str(), &first), 0);
  EXPECT_EQ(archive_last_failure(), ArchiveFailure::cannot_open);
  void* data = nullptr;
  int size = 0;
  EXPECT_EQ(archive_extract_member(&data, &size, "x", folder.c_str(), nullptr), 0);
  EXPECT_EQ(data, nullptr);
  std::filesystem::remove(folder);
}

TEST(Listing, EachOperationReadsAMemoryArchiveFromItsStart) {
  const Bytes archive = raw_archive({stored_member("x", "1")});
  MemoryArchive memory{archive.data(), static_cast<std::uint32_t>(archive.size()), 12345};
  ArchiveMember* first = nullptr;
  EXPECT_EQ(archive_list_members(&memory, &first), 1);
  archive_free_list(first);
  EXPECT_GT(memory.position, 0u);
  EXPECT_LE(memory.position, memory.size);
  void* data = nullptr;
  int size = 0;
  EXPECT_EQ(archive_extract_member(&data, &size, "x", &memory, nullptr), 1);
  std::free(data);
}

// "\", "/" and "_" are one character to the comparison (each becomes "_"), and ASCII letters
// have no case: a name typed with either separator, or with "_" for one, finds the member.
TEST(NameComparison, SeparatorsUnderscoresAndCaseDoNotMatter) {
  struct Case {
    const char* a;
    const char* b;
    int match;
  };
  const Case cases[] = {
      {"Music\\Tune.xm", "music/tune.XM", 1}, {"Music\\Tune.xm", "MUSIC_TUNE.XM", 1}, {"music/tune.XM", "MUSIC_TUNE.XM", 1},
      {"a_b", "a/b", 1},                      {"a_b", "a\\b", 1},                   {"a-b", "a/b", 0},
      {"tune.xm", "tune.xn", 0},              {"tune.xm", "tune.xm ", 0},          {"\xe4.txt", "\xc4.txt", 0},
      {"", "", 1},                            {"a", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(archive_names_match(c.a, c.b), c.match) << c.a << " / " << c.b;
  // Only the first 512 characters count.
  const std::string long_a = std::string(512, 'a') + "x", long_b = std::string(512, 'A') + "y";
  EXPECT_EQ(archive_names_match(long_a.c_str(), long_b.c_str()), 1);
}

}  // namespace
