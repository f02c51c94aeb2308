// The 1.5 generation on the real archives of the shared corpus: every
// member of unpack version 13 to 15 decodes (the encrypted ones with the manifest's password)
// with its CRC matching and equals the verified copy in rar-expected/ where there is one; the
// packed and stored comments decode with their CRCs; a wrong password and the hostile files
// fail cleanly. Driven through the test-only reader of unpack15_driver.h. Skips without the
// corpus, except under QUORRBAL_REQUIRE_CORPUS=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/format/names.h"
#include "support/corpus.h"
#include "unpack15_driver.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus{QUORRBAL_CORPUS_DIR};

// The manifest's passwords of the archives with 1.5 members ("" for none).
const char* password_of(const std::string& stem) {
  return stem.find("password") != std::string::npos ? "password" : nullptr;
}

std::string utf8_name(const MemberHeader& h) {
  char name[1024];
  member_name_utf8(std::span(reinterpret_cast<const std::uint8_t*>(h.name), h.nameSize), h.flags, h.hostOs, name);
  return name;
}

TEST(Corpus15, EveryMemberDecodesAsVerified) {
  const auto archives = corpus_files("rar/v13-20", ".rar");
  if (archives.empty()) SKIP_WITHOUT_CORPUS("RAR corpus at " + kCorpus.string());
  int decoded = 0, compared = 0, encrypted = 0, stored = 0;
  for (const fs::path& path : archives) {
    SCOPED_TRACE(path.filename().string());
    const Bytes archive = read_file_bytes(path);
    const std::string stem = path.stem().string();
    std::vector<Member15> members;
    Reader15 reader(archive);
    ASSERT_TRUE(reader.read_all(password_of(stem), members));
    for (const Member15& m : members) {
      if (!m.decoded) continue;
      SCOPED_TRACE(m.header.name);
      EXPECT_FALSE(m.corrupt);
      EXPECT_TRUE(m.crc_ok());
      ++decoded;
      encrypted += (m.header.flags & MEMBER_ENCRYPTED) != 0;
      stored += m.header.method == kMethodStored;
      std::string relative = utf8_name(m.header);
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
  const Bytes archive = read_file_bytes(kCorpus / "rar/v13-20/rarfile__rar15-comment.rar");
  if (archive.empty()) SKIP_WITHOUT_CORPUS("rar15-comment.rar in " + kCorpus.string());
  Reader15 reader(archive);
  std::vector<Member15> members;
  ASSERT_TRUE(reader.read_all(nullptr, members));
  const Comment15 packed = reader.archive_comment();  // packed, inside the main header
  EXPECT_TRUE(packed.ok);
  EXPECT_EQ(packed.text.size(), 16u);
  ASSERT_EQ(members.size(), 2u);
  for (const Member15& m : members) {  // stored, between the name and the data
    EXPECT_TRUE(m.crc_ok()) << m.header.name;
    const Comment15 comment = reader.member_comment(m.header);
    EXPECT_TRUE(comment.ok) << m.header.name;
  }
  const Bytes first = reader.member_comment(members[0].header).text;
  EXPECT_EQ(std::string(first.begin(), first.end()), "file1comment -----");
}

TEST(Corpus15, AWrongPasswordFailsCleanly) {
  const Bytes archive = read_file_bytes(kCorpus / "rar/v13-20/junrar__rar15-password-compressed.rar");
  if (archive.empty()) SKIP_WITHOUT_CORPUS("rar15-password-compressed.rar in " + kCorpus.string());
  for (const char* password : {"passwore", "", "password "}) {
    std::vector<Member15> members;
    ASSERT_TRUE(Reader15(archive).read_all(password, members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_FALSE(members[0].crc_ok()) << password;
  }
}

// Both are the Boat archive with its WAV's data damaged: one makes a flag byte of place 256,
// the other a match before the first byte. The licence after it is untouched.
TEST(Corpus15, HostileFilesFailCleanly) {
  for (const char* name : {"junrar__flagsplace-oob.rar", "junrar__void-dist-v15.rar"}) {
    SCOPED_TRACE(name);
    const Bytes archive = read_file_bytes(kCorpus / "rar/malformed" / name);
    if (archive.empty()) SKIP_WITHOUT_CORPUS(std::string(name) + " in " + kCorpus.string());
    std::vector<Member15> members;
    ASSERT_TRUE(Reader15(archive).read_all(nullptr, members));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members[0].corrupt);
    EXPECT_TRUE(members[0].bytes.empty());  // one piece, refused whole
    EXPECT_TRUE(members[1].crc_ok());
  }
}

}  // namespace
