// The streaming reader: a member's bytes come piece by piece into buffers of any size with the
// verdict at the end; a solid chain is walked once, members left unread still feeding the ones
// after them; memory stays the window and small buffers whatever a member's size.
#include <gtest/gtest.h>

#include <cmath>

#include "archive_fixture.h"

namespace {

// Reads the archive from memory; the span only borrows the vector, so the archive must outlive
// every reader opened on it.
std::span<const std::uint8_t> in_memory(const Bytes& archive) { return archive; }

// Five members that take different paths through the reader: compressible text, a stored member,
// an empty one that yields no bytes, an audio-packed wave, and random bytes.
std::vector<Piece> mixed_members() {
  Bytes wave;
  // A sine around 128 with amplitude 90, so every sample lies in 38..218 and fits a byte; a step
  // of 0.03 keeps neighbouring samples close.
  for (int i = 0; i < 20000; ++i) wave.push_back(static_cast<std::uint8_t>(128 + 90 * std::sin(i * 0.03)));
  return {{"text.txt", word_text(150000, 1)},
          {"stored.bin", random_bytes(5001, 2), MemberPacking::stored},
          {"empty", {}},
          {"wave.raw", wave, MemberPacking::audio, 2},
          {"noise.bin", random_bytes(70000, 3)}};
}

// Every pairing of plain or encrypted with solid or not is read through buffers from 1 byte up to
// 1 << 20 = 1048576 bytes; each member must come out whole and with no failure, so nothing may
// depend on where a buffer boundary falls.
TEST(Stream, BuffersOfAnySizeGiveTheSameBytes) {
  const auto pieces = mixed_members();
  for (const char* password : {static_cast<const char*>(nullptr), "m271k"}) {
    for (const bool solid : {false, true}) {
      WriterOptions options;
      options.solid = solid;
      options.password = password;
      const Bytes archive = write_archive(pieces, options);
      for (const std::size_t buffer : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{4096},
                                       std::size_t{1} << 20}) {
        SCOPED_TRACE(testing::Message() << "buffer " << buffer << (solid ? " solid" : "") << (password ? " encrypted" : ""));
        const auto members = read_all(in_memory(archive), password, buffer);
        ASSERT_EQ(members.size(), pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          EXPECT_EQ(members[i].failure, ArchiveFailure::none) << pieces[i].name;
          EXPECT_TRUE(members[i].bytes == pieces[i].data) << pieces[i].name;
        }
      }
    }
  }
}

// Members c and d repeat the text of a and b, so in one solid chain later members can draw on
// earlier ones; read_all is told to leave a and c unread, yet b and d must still come out exact.
TEST(Stream, MembersLeftUnreadStillFeedTheSolidChain) {
  const std::vector<Piece> pieces = {{"a", word_text(60000, 1)}, {"b", word_text(60000, 2)},
                                     {"c", word_text(60000, 1)}, {"d", word_text(60000, 2)}};
  const Bytes archive = write_archive(pieces, {.solid = true});
  const auto members = read_all(in_memory(archive), nullptr, 4096, {"a", "c"});
  ASSERT_EQ(members.size(), 4u);
  EXPECT_TRUE(members[1].bytes == pieces[1].data);
  EXPECT_TRUE(members[3].bytes == pieces[3].data);
  EXPECT_EQ(members[3].failure, ArchiveFailure::none);
  // A member read half way and left: the rest of it is decoded on the way to the next.
  ArchiveReader* reader = archive_open(in_memory(archive), nullptr);
  ArchiveEntry entry;
  Bytes half(30000);
  ASSERT_TRUE(archive_next_member(reader, &entry));
  // The first member has 60000 bytes, so this read fills all 30000 bytes of the buffer and leaves
  // the other 30000 behind.
  EXPECT_EQ(archive_read(reader, half), half.size());
  ASSERT_TRUE(archive_next_member(reader, &entry));
  Bytes second(60000);
  EXPECT_EQ(archive_read(reader, second), second.size());
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::none);
  EXPECT_TRUE(second == pieces[1].data);
  archive_close(reader);
}

TEST(Stream, TheVerdictComesAtTheEndAndTheWalkGoesOn) {
  // Flipping the lowest CRC bit leaves the stored bytes readable while the check at the member's
  // end must fail.
  RawMember bad = stored_member("bad", "bytes that do not match their CRC");
  bad.crc ^= 1;
  const Bytes archive = raw_archive({bad, stored_member("good", "fine")});
  ArchiveReader* reader = archive_open(in_memory(archive), nullptr);
  ArchiveEntry entry;
  ASSERT_TRUE(archive_next_member(reader, &entry));
  Bytes buffer(10);
  // The member has 33 bytes, so reads give 10, 10, 10, 3 and then 0, and the CRC is compared only
  // once the end is reached.
  EXPECT_EQ(archive_read(reader, buffer), 10u);
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::none) << "no verdict before the end";
  while (archive_read(reader, buffer) > 0) {
  }
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::crc_mismatch);
  EXPECT_EQ(archive_read(reader, buffer), 0u);
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::crc_mismatch) << "the verdict stays";
  // A failed member does not stop the walk; the next member starts with its failure cleared.
  ASSERT_TRUE(archive_next_member(reader, &entry));
  EXPECT_STREQ(entry.name, "good");
  EXPECT_EQ(archive_read(reader, buffer), 4u);
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::none);
  EXPECT_FALSE(archive_next_member(reader, &entry));
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::none) << "a clean end";
  archive_close(reader);
}

TEST(Stream, MemoryIsTheWindowAndSmallBuffersWhateverTheSize) {
  // Three windows' worth of text in one member, read through a small buffer.
  WriterOptions options;
  options.effort = 1;
  const Bytes text = word_text(3 << 20, 4);
  const Bytes archive = write_archive({{"big.txt", text}}, options);
  // The peak is reset and its starting value taken, so the difference counts only what reading
  // this archive allocates.
  archive_reset_peak_bytes();
  const std::size_t before = archive_peak_bytes();
  const auto members = read_all(in_memory(archive), nullptr, 65536);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_TRUE(members[0].bytes == text);
  // The allowance is one window plus 200000 bytes, far below the 3145728-byte member, so the
  // reader's memory must not grow with the member's size.
  EXPECT_LT(archive_peak_bytes() - before, kWindowSize + 200000);
}

TEST(Stream, ListingDecodesNothing) {
  const Bytes archive = write_archive({{"a", word_text(50000, 1)}, {"b", word_text(50000, 2)}}, {.solid = true});
  archive_reset_peak_bytes();
  // ARCHIVE_HEADERS_ONLY opens for listing: each member is walked, but a read returns 0 and
  // reports bad_argument, and the bound below covers the reader's setup too.
  ArchiveReader* reader = archive_open(in_memory(archive), nullptr, ARCHIVE_HEADERS_ONLY);
  ArchiveEntry entry;
  int count = 0;
  Bytes buffer(100);
  while (archive_next_member(reader, &entry)) {
    ++count;
    EXPECT_EQ(archive_read(reader, buffer), 0u);
    EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::bad_argument);
  }
  archive_close(reader);
  EXPECT_EQ(count, 2);
  EXPECT_LT(archive_peak_bytes(), 100000u) << "no window, no input buffer";
}

TEST(Stream, SourcesThatCannotBeOpenedSayWhich) {
  // Opening a missing file still returns a reader, which carries cannot_open and a message naming
  // the path; it then walks nothing and reads nothing, and must still be closed.
  ArchiveReader* reader = archive_open("./no-such-archive.rar", nullptr);
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::cannot_open);
  EXPECT_NE(std::string(archive_reader_message(reader)).find("no-such-archive.rar"), std::string::npos);
  ArchiveEntry entry;
  EXPECT_FALSE(archive_next_member(reader, &entry));
  Bytes buffer(10);
  EXPECT_EQ(archive_read(reader, buffer), 0u);
  archive_close(reader);
  const Bytes text = bytes_of("not an archive at all");
  reader = archive_open(in_memory(text), nullptr);
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::not_an_archive);
  archive_close(reader);
  // A memberless archive opened with a 255-character password gives bad_argument.
  reader = archive_open(in_memory(raw_archive({})), std::string(255, 'p').c_str());
  EXPECT_EQ(archive_reader_failure(reader), ArchiveFailure::bad_argument);
  archive_close(reader);
}

}  // namespace
