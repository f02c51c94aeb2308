// Solid chains that mix the two generations: each generation's members continue its own
// decoder's state, a member of the other generation in between leaving it as it was; the
// streaming reader decodes the chain once, members stepped over included. The 1.5 members are
// hand-made (stream15.h), the 2.0 ones written by our writer.
#include <gtest/gtest.h>

#include "stream15.h"

namespace {

RawMember older_member(const std::string& name, const Bytes& packed, const Bytes& bytes) {
  RawMember m = compressed(packed, bytes);
  m.name = name;
  m.version = 15;
  m.flags = 0x8000;  // a 1.5 member's own solid flag means nothing
  return m;
}

TEST(MixedChains, EachGenerationContinuesItsOwnState) {
  // Two 1.5 members of one chain: the second reaches back into the first.
  Stream15 s;
  Expected15 e;
  for (const char c : std::string("solid")) {
    s.literal(static_cast<std::uint8_t>(c));
    e.literal(static_cast<std::uint8_t>(c));
  }
  s.near_match(8, 5);  // 10 bytes from 5 back, of which the member keeps 3
  e.copy(5, 10);
  const Bytes first = s.finish();
  s.next_member();
  s.old_distance(10, 3);  // 5 more from the newest distance (5)
  e.copy(5, 5);
  s.near_match(0, 12);
  e.copy(12, 2);
  const Bytes second = s.finish();
  const Bytes first_bytes(e.bytes.begin(), e.bytes.begin() + 8);
  const Bytes second_bytes(e.bytes.begin() + 15, e.bytes.end());
  // Two 2.0 members of their own chain, the second marked solid.
  const std::vector<Piece> pieces = {{"20a", word_text(30000, 1)}, {"20b", word_text(30000, 1)}};
  const std::vector<RawMember> written = written_members(write_archive(pieces, {.solid = true}));
  ASSERT_NE(written[1].flags & MEMBER_SOLID, 0);
  const Bytes archive = raw_archive({older_member("15a", first, first_bytes), written[0],
                                     older_member("15b", second, second_bytes), written[1]},
                                    ARCHIVE_SOLID);
  const std::vector<Bytes> expected = {first_bytes, pieces[0].data, second_bytes, pieces[1].data};
  for (const std::vector<std::string>& skip : {std::vector<std::string>{}, {"15a", "20a"}, {"15a"}, {"20a"}}) {
    const auto members = read_all(std::span<const std::uint8_t>(archive), nullptr, 1000, skip);
    ASSERT_EQ(members.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      if (std::find(skip.begin(), skip.end(), members[i].name) != skip.end()) continue;
      EXPECT_EQ(members[i].failure, ArchiveFailure::none) << members[i].name;
      EXPECT_TRUE(members[i].bytes == expected[i]) << members[i].name;
    }
  }
  // Extracting the last 1.5 member alone decodes the first one on the way.
  const Extracted out = extract(archive, "15b");
  EXPECT_TRUE(out.ok) << archive_failure_text(out.failure);
  EXPECT_TRUE(out.bytes == second_bytes);
}

TEST(MixedChains, AChainBrokenByAMemberThatCannotBeDecoded) {
  // The first 1.5 member is cut short: the one that continues it fails with it, while the 2.0
  // member between them, which starts afresh, is read whole.
  Stream15 s;
  for (const char c : std::string("a chain of two")) s.literal(static_cast<std::uint8_t>(c));
  const Bytes first = s.finish();
  s.next_member();
  s.literal('!');
  const Bytes second = s.finish();
  const Bytes text = word_text(5000, 2);
  const std::vector<RawMember> written = written_members(write_archive({{"20", text}}));
  const Bytes archive =
      raw_archive({older_member("cut", Bytes(first.begin(), first.begin() + 3), bytes_of("a chain of two")), written[0],
                   older_member("after", second, bytes_of("!"))},
                  ARCHIVE_SOLID);
  const auto members = read_all(std::span<const std::uint8_t>(archive));
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].failure, ArchiveFailure::corrupt_data);
  EXPECT_EQ(members[1].failure, ArchiveFailure::none);
  EXPECT_TRUE(members[1].bytes == text);
  EXPECT_EQ(members[2].failure, ArchiveFailure::corrupt_data);
}

}  // namespace
