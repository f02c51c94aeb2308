// Solid chains and encryption: a solid member needs the members before it and reaches back into
// them; a stored member inside a solid archive is passed over; passwords decrypt, wrong or
// missing ones fail cleanly.
#include <gtest/gtest.h>

#include <cmath>

#include "archive_fixture.h"

namespace {

// Turns solid on and passes password through unchanged; callers that give no argument leave it
// null.
WriterOptions solid_options(const char* password = nullptr) {
  WriterOptions options;
  options.solid = true;
  options.password = password;
  return options;
}

// one.txt and three.txt are the same word_text(40000, 1), so the third repeats the first exactly;
// the packed-size checks rely on this. two.txt uses another seed.
std::vector<Piece> chain_of_three() {
  return {{"one.txt", word_text(40000, 1)}, {"two.txt", word_text(30000, 2)}, {"three.txt", word_text(40000, 1)}};
}

TEST(Solid, EveryMemberOfAChainOfThreeExtracts) {
  const auto pieces = chain_of_three();
  const Bytes archive = write_archive(pieces, solid_options());
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 3u);
  // Even with solid set in the options, the first member has nothing before it to continue.
  EXPECT_EQ(members[0].fields.flags & MEMBER_SOLID, 0);  // the first starts the chain
  EXPECT_NE(members[1].fields.flags & MEMBER_SOLID, 0);
  EXPECT_NE(members[2].fields.flags & MEMBER_SOLID, 0);
  // The third repeats the first: in the chain it costs little.
  EXPECT_LT(members[2].fields.packedSize * 5, members[0].fields.packedSize);
  // Extracting each alone decodes the ones before it (the second and the third would fail
  // their CRC if the write position stayed behind at the end of a member).
  for (const Piece& piece : pieces) {
    // Each extract call starts afresh, so asking for two.txt or three.txt forces the members
    // before it to be decoded as well.
    const Extracted out = extract(archive, piece.name.c_str());
    EXPECT_TRUE(out.ok) << piece.name << ": " << archive_failure_text(out.failure);
    EXPECT_TRUE(out.bytes == piece.data) << piece.name;
  }
}

TEST(Solid, TheSameMembersNotSolidDecodeOnTheirOwn) {
  const auto pieces = chain_of_three();
  const Bytes archive = write_archive(pieces);
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 3u);
  // Without solid the third member carries no flag, and its packed size stays above half the
  // first's: it cannot reach back into one.txt.
  EXPECT_EQ(members[2].fields.flags & MEMBER_SOLID, 0);
  EXPECT_GT(members[2].fields.packedSize * 2, members[0].fields.packedSize);
  // Break the first member's data: the third still extracts, since it reads only its own.
  Bytes damaged = archive;
  // XOR with 0xFF flips every bit of the byte at this fixed offset; the solid test below damages
  // the same byte.
  damaged[7 + 13 + 32 + 7 + 10] ^= 0xFF;
  EXPECT_FALSE(extract(damaged, "one.txt").ok);
  EXPECT_TRUE(extract(damaged, "three.txt").ok);
}

TEST(Solid, ABrokenLinkFailsTheMembersAfterIt) {
  const Bytes archive = write_archive(chain_of_three(), solid_options());
  Bytes damaged = archive;
  // three.txt can only be decoded after one.txt, so the damage in one.txt reaches it.
  damaged[7 + 13 + 32 + 7 + 10] ^= 0xFF;
  const Extracted out = extract(damaged, "three.txt");
  EXPECT_FALSE(out.ok);
  // Either kind of failure is accepted: the damage may break the coded data outright or only yield
  // wrong bytes that the CRC catches.
  EXPECT_TRUE(out.failure == ArchiveFailure::corrupt_data || out.failure == ArchiveFailure::crc_mismatch);
}

TEST(Solid, StoredAndEmptyMembersInsideAChainArePassedOver) {
  const Bytes text = word_text(20000, 3);
  const std::vector<Piece> pieces = {{"stored.bin", bytes_of("stored before anything"), MemberPacking::stored},
                                     {"empty.txt", {}},
                                     {"first.txt", text},
                                     {"stored2.bin", bytes_of("in the middle"), MemberPacking::stored},
                                     {"second.txt", text}};
  const Bytes archive = write_archive(pieces, solid_options());
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[2].fields.flags & MEMBER_SOLID, 0);  // nothing before it sent tables
  // second.txt continues first.txt across stored2.bin, which sits between them.
  EXPECT_NE(members[4].fields.flags & MEMBER_SOLID, 0);
  // Every member, the empty and stored ones included, must extract alone with exactly its own
  // bytes.
  for (const Piece& piece : pieces) {
    const Extracted out = extract(archive, piece.name.c_str());
    EXPECT_TRUE(out.ok) << piece.name << ": " << archive_failure_text(out.failure);
    EXPECT_TRUE(out.bytes == piece.data) << piece.name;
  }
}

TEST(Solid, StoredMembersBeforeTheWantedOneAreNotChecked) {
  RawMember secret = stored_member("secret", "needs a password");
  secret.flags |= MEMBER_ENCRYPTED;
  RawMember future = stored_member("future", "a later format");
  // Version 29 is what makes extracting "future" by name report unsupported_format.
  future.version = 29;
  const Bytes archive = raw_archive({secret, future, stored_member("plain", "readable")}, 0x0008);
  // "plain" extracts although neither member before it could be read by itself.
  EXPECT_EQ(extract(archive, "plain").bytes, bytes_of("readable"));
  EXPECT_EQ(extract(archive, "secret").failure, ArchiveFailure::password_needed);
  EXPECT_EQ(extract(archive, "future").failure, ArchiveFailure::unsupported_format);
}

TEST(Solid, AudioAndLzMembersTakeTurnsInOneChain) {
  Bytes wave;
  // 128 + 100 × sin stays between 28 and 228, so the byte cast never wraps. 30001 bytes are not a
  // whole number of frames for 2, 3 or 4 channels.
  for (int i = 0; i < 30001; ++i) wave.push_back(static_cast<std::uint8_t>(128 + 100 * std::sin(i * 0.02)));
  const std::vector<Piece> pieces = {{"a.raw", wave, MemberPacking::audio, 3},
                                     {"b.txt", word_text(10000, 4)},
                                     {"c.raw", wave, MemberPacking::audio, 2},
                                     {"d.raw", wave, MemberPacking::audio, 4},
                                     {"e.txt", word_text(10000, 4)}};
  // Audio members with different channel counts alternate with LZ members in one chain, encrypted
  // with "chain".
  const Bytes archive = write_archive(pieces, solid_options("chain"));
  for (const Piece& piece : pieces) {
    const Extracted out = extract(archive, piece.name.c_str(), "chain");
    EXPECT_TRUE(out.ok) << piece.name << ": " << archive_failure_text(out.failure);
    EXPECT_TRUE(out.bytes == piece.data) << piece.name;
  }
}

TEST(Encrypted, CompressedAndStoredMembersDecryptWithTheirPassword) {
  WriterOptions options;
  options.password = "m271k";
  const std::vector<Piece> pieces = {{"song.xm", word_text(30000, 5)},
                                     {"note.txt", bytes_of("eighty-seven bytes? no: an odd count"), MemberPacking::stored},
                                     {"tiny", bytes_of("x")}};
  const Bytes archive = write_archive(pieces, options);
  const auto members = list(archive);
  ASSERT_EQ(members.size(), 3u);
  for (const auto& member : members) {
    EXPECT_NE(member.fields.flags & MEMBER_ENCRYPTED, 0);
    // Even the stored note of 36 bytes (36 % 16 = 4) must have a packed size that is a multiple of
    // 16.
    EXPECT_EQ(member.fields.packedSize % 16, 0u);
  }
  for (const Piece& piece : pieces) {
    // Each call starts from the password again; the second extract below must give the same bytes.
    const Extracted out = extract(archive, piece.name.c_str(), "m271k");
    EXPECT_TRUE(out.ok) << piece.name << ": " << archive_failure_text(out.failure);
    EXPECT_TRUE(out.bytes == piece.data) << piece.name;
    // From a fresh key set-up every time: the same bytes again.
    EXPECT_TRUE(extract(archive, piece.name.c_str(), "m271k").bytes == piece.data);
  }
}

TEST(Encrypted, WrongOrMissingPasswordsFailWithoutBytes) {
  WriterOptions options;
  options.password = "m271k";
  const Bytes archive = write_archive({{"song.xm", word_text(30000, 5)}, {"s", bytes_of("stored"), MemberPacking::stored}},
                                      options);
  for (const char* name : {"song.xm", "s"}) {
    // The wrong password differs from the right one only in the case of its last letter.
    const Extracted wrong = extract(archive, name, "m271K");
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.failure == ArchiveFailure::crc_mismatch || wrong.failure == ArchiveFailure::corrupt_data);
    // A missing password and an empty one both report password_needed, not a decoding failure.
    EXPECT_EQ(extract(archive, name).failure, ArchiveFailure::password_needed);
    EXPECT_EQ(extract(archive, name, "").failure, ArchiveFailure::password_needed);
  }
  // A password on members that are not encrypted is simply not used.
  EXPECT_TRUE(extract(write_archive({{"plain", bytes_of("plain")}}), "plain", "m271k").ok);
}

// To reach three.txt, the first two members must be decrypted and decoded in order.
TEST(Encrypted, ASolidEncryptedChainExtractsItsLastMember) {
  const auto pieces = chain_of_three();
  const Bytes archive = write_archive(pieces, solid_options("m271k"));
  const Extracted out = extract(archive, "three.txt", "m271k");
  EXPECT_TRUE(out.ok) << archive_failure_text(out.failure);
  EXPECT_TRUE(out.bytes == pieces[2].data);
}

}  // namespace
