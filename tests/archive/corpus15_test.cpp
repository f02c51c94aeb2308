// The 1.5 generation on the real archives of the shared corpus, through the streaming reader:
// every member of unpack version 13 to 15 decodes (the encrypted ones with the manifest's
// password) with its CRC matching and equals the verified copy in rar-expected/ where there is
// one; the packed and stored comments decode; a wrong password and the hostile files fail
// cleanly. Skips without the corpus, except under QUORRBAL_REQUIRE_CORPUS=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive_fixture.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus{QUORRBAL_CORPUS_DIR};

// The manifest's passwords of the archives with 1.5 members ("" for none).
const char* password_of(const std::string& stem) {
  return stem.find("password") != std::string::npos ? "password" : nullptr;
}

bool is_older_with_data(const ArchiveEntry& e) {
  return e.unpackVersion >= 13 && e.unpackVersion <= 15 && e.unpackedSize > 0;
}

TEST(Corpus15, EveryMemberDecodesAsVerified) {
  const auto archives = corpus_files("rar/v13-20", ".rar");
  if (archives.empty()) SKIP_WITHOUT_CORPUS("RAR corpus at " + kCorpus.string());
  int decoded = 0, compared = 0, encrypted = 0, stored = 0;
  for (const fs::path& path : archives) {
    SCOPED_TRACE(path.filename().string());
    const std::string stem = path.stem().string();
    for (const Streamed& m : read_all(path.string().c_str(), password_of(stem))) {
      if (!is_older_with_data(m.entry)) continue;
      SCOPED_TRACE(m.name);
      EXPECT_EQ(m.failure, ArchiveFailure::none) << archive_failure_text(m.failure);
      ++decoded;
      encrypted += (m.entry.flags & MEMBER_ENCRYPTED) != 0;
      stored += m.entry.method == kMethodStored;
      std::string relative = m.utf8Name;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const fs::path verified = kCorpus / "rar-expected" / stem / relative;
      if (!fs::is_regular_file(verified)) continue;
      EXPECT_TRUE(m.bytes == read_file_bytes(verified)) << verified;
      ++compared;
    }
  }
  // Boat (2), the two password archives, the comment archive (2), Rar15 (3 files).
  EXPECT_EQ(decoded, 9);
  EXPECT_EQ(compared, 7);
  EXPECT_EQ(encrypted, 2);
  EXPECT_EQ(stored, 2);
}

TEST(Corpus15, CommentsDecodeWithTheirCrcs) {
  const fs::path path = kCorpus / "rar/v13-20/rarfile__rar15-comment.rar";
  if (!fs::is_regular_file(path)) SKIP_WITHOUT_CORPUS("rar15-comment.rar in " + kCorpus.string());
  ArchiveReader* reader = archive_open(path.string().c_str(), nullptr, ARCHIVE_HEADERS_ONLY);
  std::size_t size = 0;
  EXPECT_NE(archive_comment(reader, &size), nullptr);  // packed, inside the main header
  EXPECT_EQ(size, 16u);
  archive_close(reader);
  const auto members = read_all(path.string().c_str());
  ASSERT_EQ(members.size(), 2u);
  for (const Streamed& m : members) {  // stored, between the name and the data
    EXPECT_EQ(m.failure, ArchiveFailure::none) << m.name;
    EXPECT_FALSE(m.comment.empty()) << m.name;
  }
  EXPECT_EQ(members[0].comment, "file1comment -----");
}

TEST(Corpus15, AWrongPasswordFailsCleanly) {
  const fs::path path = kCorpus / "rar/v13-20/junrar__rar15-password-compressed.rar";
  if (!fs::is_regular_file(path)) SKIP_WITHOUT_CORPUS("rar15-password-compressed.rar in " + kCorpus.string());
  for (const char* password : {"passwore", "password ", static_cast<const char*>(nullptr)}) {
    const auto members = read_all(path.string().c_str(), password);
    ASSERT_EQ(members.size(), 1u);
    const ArchiveFailure failure = members[0].failure;
    EXPECT_TRUE(failure == ArchiveFailure::crc_mismatch || failure == ArchiveFailure::corrupt_data ||
                failure == ArchiveFailure::password_needed)
        << (password ? password : "no password");
  }
}

// Both are the Boat archive with its WAV's data damaged: one makes a flag byte of place 256,
// the other a match before the first byte. The licence after it is untouched.
TEST(Corpus15, HostileFilesFailCleanly) {
  for (const char* name : {"junrar__flagsplace-oob.rar", "junrar__void-dist-v15.rar"}) {
    SCOPED_TRACE(name);
    const fs::path path = kCorpus / "rar/malformed" / name;
    if (!fs::is_regular_file(path)) SKIP_WITHOUT_CORPUS(std::string(name) + " in " + kCorpus.string());
    const auto members = read_all(path.string().c_str(), nullptr, 1 << 16);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].failure, ArchiveFailure::corrupt_data);
    EXPECT_EQ(members[1].failure, ArchiveFailure::none);
  }
}

}  // namespace
