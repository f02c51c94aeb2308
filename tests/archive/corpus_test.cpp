// The real archives of the shared corpus (see its MANIFEST.md): every member of unpack version
// 13 to 20, of either generation, extracts with its CRC matching and equals the verified copy
// in rar-expected/ where there is one (found by its UTF-8 name; encrypted ones with the
// manifest's password); volume sets read as one archive; later formats are refused; the
// hostile files fail cleanly. Skips without the corpus, except under QUORRBAL_REQUIRE_CORPUS=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "archive_fixture.h"
#include "base/byte_reader.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus{QUORRBAL_CORPUS_DIR};

#define SKIP_WITHOUT(files)                                                             \
  if ((files).empty()) {                                                                \
    if (corpus_required()) FAIL() << "QUORRBAL_REQUIRE_CORPUS=1 but no RAR corpus at " << kCorpus; \
    GTEST_SKIP() << "no RAR corpus at " << kCorpus;                                     \
  }

// What the manifest says of one archive: its password and its members' header fields.
struct ManifestMember {
  int version;
  unsigned method;
  unsigned packed, unpacked, crc;
};
struct ManifestArchive {
  std::string password;
  std::vector<ManifestMember> members;
};

// The word after "password: " in a manifest cell, or "".
std::string password_in(const std::string& cell) {
  const auto at = cell.find("password: ");
  if (at == std::string::npos) return "";
  const auto start = at + 10;
  return cell.substr(start, cell.find(' ', start) - start);
}

std::map<std::string, ManifestArchive> read_manifest() {
  std::map<std::string, ManifestArchive> archives;
  std::ifstream in(kCorpus / "MANIFEST.md");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| rar/", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 5) continue;
    ManifestArchive& archive = archives[fs::path(cells[1].substr(1, cells[1].size() - 2)).stem().string()];
    archive.password = password_in(cells[3]);
    // Each member reads "<name> ver V method 0xMM pack P unp U crc CCCCCCCC ...".
    for (std::size_t at = cells[4].find(" ver "); at != std::string::npos; at = cells[4].find(" ver ", at + 1)) {
      ManifestMember m{};
      if (std::sscanf(cells[4].c_str() + at, " ver %d method 0x%x pack %u unp %u crc %x", &m.version, &m.method,
                      &m.packed, &m.unpacked, &m.crc) == 5) {
        archive.members.push_back(m);
      }
    }
  }
  return archives;
}

// A Unix symbolic link: its data is the link's target, while the verified copy followed the link.
bool is_unix_link(const ArchiveMember& m) { return m.hostOs == 3 && (m.attributes & 0xF000) == 0xA000; }

TEST(Corpus, EveryMemberExtractsAsVerified) {
  const auto archives = corpus_files("rar/v13-20", ".rar");
  SKIP_WITHOUT(archives);
  const auto manifest = read_manifest();
  int compared = 0, compressed = 0, encrypted = 0, older = 0;
  for (const fs::path& path : archives) {
    SCOPED_TRACE(path.filename().string());
    const Bytes archive = read_file_bytes(path);
    const std::string stem = path.stem().string();
    ASSERT_TRUE(manifest.count(stem));
    const ManifestArchive& expected = manifest.at(stem);
    const char* password = expected.password.empty() ? nullptr : expected.password.c_str();
    const auto members = list(archive);
    const auto streamed = read_all(std::span<const std::uint8_t>(archive), password);
    ASSERT_EQ(members.size(), expected.members.size());
    ASSERT_EQ(streamed.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      const ArchiveMember& m = members[i].fields;
      SCOPED_TRACE(members[i].name);
      EXPECT_EQ(m.unpackVersion, expected.members[i].version);
      EXPECT_EQ(m.method, expected.members[i].method);
      EXPECT_EQ(m.packedSize, expected.members[i].packed);
      EXPECT_EQ(m.unpackedSize, expected.members[i].unpacked);
      EXPECT_EQ(m.fileCrc, expected.members[i].crc);
      const Extracted out = extract(archive, members[i].name.c_str(), password);
      ASSERT_TRUE(out.ok) << archive_failure_text(out.failure);
      EXPECT_EQ(crc32_of(out.bytes), m.fileCrc);
      EXPECT_EQ(streamed[i].failure, ArchiveFailure::none);
      EXPECT_TRUE(streamed[i].bytes == out.bytes);
      compressed += m.method != kMethodStored && m.unpackedSize > 0;
      encrypted += (m.flags & MEMBER_ENCRYPTED) != 0;
      older += m.unpackVersion < 20 && m.unpackedSize > 0;
      std::string relative = streamed[i].utf8Name;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const fs::path verified = kCorpus / "rar-expected" / stem / relative;
      if (m.unpackedSize == 0 || is_unix_link(m) || !fs::is_regular_file(verified)) continue;
      EXPECT_TRUE(out.bytes == read_file_bytes(verified)) << verified;
      ++compared;
    }
  }
  EXPECT_GE(compared, 24);
  EXPECT_GE(compressed, 11);  // the 2.0 and the 1.5 compressed members
  EXPECT_GE(encrypted, 5);    // with each generation's cipher
  EXPECT_GE(older, 9);
}

// The volume sets: opened at their first volume, every member extracts across its parts with
// its CRC matching and equals the verified copy; each set lists as one archive.
TEST(Corpus, VolumeSetsReadAsOneArchive) {
  const auto volumes = corpus_files("rar/v13-20-volumes", ".rar");
  SKIP_WITHOUT(volumes);
  int sets = 0, split = 0, compared = 0;
  for (const fs::path& first : volumes) {
    const std::string file = first.filename().string();
    if (file.find(".part") != std::string::npos && file.find(".part1.") == std::string::npos) continue;
    SCOPED_TRACE(file);
    ++sets;
    const std::string set = first.parent_path().filename().string();
    for (const Streamed& member : read_all(first.string().c_str())) {
      SCOPED_TRACE(member.name);
      EXPECT_EQ(member.failure, ArchiveFailure::none) << archive_failure_text(member.failure);
      split += member.parts > 1;
      std::string relative = member.name;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const fs::path verified = kCorpus / "rar-expected" / set / relative;
      if (member.bytes.empty() || !fs::is_regular_file(verified)) continue;
      EXPECT_TRUE(member.bytes == read_file_bytes(verified)) << verified;
      ++compared;
    }
  }
  EXPECT_EQ(sets, 3);
  EXPECT_GE(split, 4);
  EXPECT_GE(compared, 4);
}

// Each of the four corrections shows on a real file.
TEST(Corpus, TheCorrectionsShowOnRealFiles) {
  const auto archives = corpus_files("rar/v13-20", ".rar");
  SKIP_WITHOUT(archives);
  struct Case {
    const char* archive;
    const char* member;
    const char* password;
    std::size_t members;
    const char* shows;
  };
  const Case cases[] = {
      {"junrar__rar20-password-stored", "SECRET.TXT", "password", 1, "the cipher's initial key words"},
      {"rarfile__rar202-comment-psw", "FILE2.TXT", "password", 2, "data at HEAD_SIZE after a file comment, encrypted"},
      {"rarfile__rar202-comment-nopsw", "FILE2.TXT", nullptr, 2, "data at HEAD_SIZE after a file comment"},
      {"junrar__mac-subblock", "file2.txt", nullptr, 2, "sub-blocks passed over, not ending the list"},
      {"libarchive__test_read_format_rar_subblock", "test.txt", nullptr, 1, "a later sub-header passed over"},
  };
  for (const Case& c : cases) {
    const Bytes archive = read_file_bytes(kCorpus / "rar/v13-20" / (std::string(c.archive) + ".rar"));
    EXPECT_EQ(list(archive).size(), c.members) << c.shows;
    const Extracted out = extract(archive, c.member, c.password);
    EXPECT_TRUE(out.ok) << c.shows << ": " << archive_failure_text(out.failure);
  }
}

TEST(Corpus, LaterFormatsAreRefused) {
  const auto archives = corpus_files("rar/refuse", ".rar");
  SKIP_WITHOUT(archives);
  int refused = 0;
  for (const fs::path& path : archives) {
    SCOPED_TRACE(path.filename().string());
    const Bytes archive = read_file_bytes(path);
    const auto members = list(archive);
    if (members.empty()) {
      EXPECT_EQ(archive_last_failure(), ArchiveFailure::not_an_archive);  // RAR5
    }
    for (const auto& member : members) {
      const Extracted out = extract(archive, member.name.c_str(), "password");
      if (member.fields.unpackVersion >= 13 && member.fields.unpackVersion <= 20) continue;
      EXPECT_EQ(out.failure, ArchiveFailure::unsupported_format) << member.name;
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(Corpus, HostileFilesFailCleanly) {
  const auto archives = corpus_files("rar/malformed", ".rar");
  SKIP_WITHOUT(archives);
  for (const fs::path& path : archives) {
    SCOPED_TRACE(path.filename().string());
    const Bytes archive = read_file_bytes(path);
    for (const auto& member : list(archive)) {
      for (const char* password : {static_cast<const char*>(nullptr), "password"}) {
        const Extracted out = extract(archive, member.name.c_str(), password);
        if (out.ok) {
          EXPECT_EQ(crc32_of(out.bytes), member.fields.fileCrc);
        }
      }
    }
  }
  const Bytes void_distance = read_file_bytes(kCorpus / "rar/malformed/junrar__void-dist-v20.rar");
  if (!void_distance.empty()) {
    EXPECT_EQ(extract(void_distance, "void20").failure, ArchiveFailure::corrupt_data);
  }
}

// Real member headers (those without an embedded comment) carry the low half of the CRC-32 of
// their bytes after the CRC field: the writer does the same.
TEST(Corpus, MemberHeaderCrcsAsTheWriterMakesThem) {
  const auto archives = corpus_files("rar/v13-20", ".rar");
  SKIP_WITHOUT(archives);
  int checked = 0;
  for (const fs::path& path : archives) {
    const Bytes b = read_file_bytes(path);
    for (std::size_t pos = 7; pos + 11 <= b.size();) {
      const std::uint16_t flags = le16_at(b, pos + 3), size = le16_at(b, pos + 5);
      if (size < 7 || pos + size > b.size()) break;
      const bool file = b[pos + 2] == 0x74;
      if (file && !(flags & 0x0008)) {
        EXPECT_EQ(le16_at(b, pos), crc32_of(std::span(b).subspan(pos + 2, size - 2)) & 0xFFFF) << path.filename();
        ++checked;
      }
      pos += size + ((file || (flags & 0x8000)) ? le32_at(b, pos + 7) : 0);
    }
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
