// The marker, the main header and the block headers of an archive.
//
// Trust model: the bytes are hostile. Every header is read whole into a small buffer first and
// parsed through a ByteReader; a header shorter than its fixed fields, one that reaches past
// the end of the archive, or a name that reaches past its header ends the member list there.
// Sizes are added in 64 bits, so no block start can wrap round or point backwards. A member's
// packed data starts at its block start + HEAD_SIZE (later writers put comments, salt and
// extended times between the name and the data); with LARGE, two high size words come before
// the name. Blocks of every other kind, sub-blocks included, are passed over by their size.
// Nothing is allocated. Runs on the thread of the operation.
#include <algorithm>
#include <cstring>

#include "archive/reader/internal.h"
#include "base/byte_reader.h"

namespace {

constexpr std::uint8_t kOldMarker[7] = {'Z', 'e', 'n', 't', 'a', 'k', '!'};
constexpr std::size_t kMainHeaderBytes = 13;
constexpr std::size_t kBlockHeadBytes = 7;
constexpr std::size_t kFileHeadBytes = 32;
constexpr std::size_t kHighSizeBytes = 8;
constexpr std::size_t kAddSizeEnd = 11;  // a block's data size is the word at offset 7
// The most of a header ever looked at: fixed fields, high sizes and the kept part of the name.
constexpr std::size_t kHeaderBuffer = kFileHeadBytes + kHighSizeBytes + kMaxMemberName;

struct BlockHead {
  std::uint8_t type;
  std::uint16_t flags;
  std::uint16_t size;
};

// Parses a file header's fields after the block head; false when it contradicts itself.
bool parse_member(ByteReader reader, const BlockHead& head, MemberHeader& member) {
  if (head.size < kFileHeadBytes) return false;
  reader.skip(kBlockHeadBytes);
  member.packedSize = reader.u32();
  member.unpackedSize = reader.u32();
  member.hostOs = reader.u8();
  member.fileCrc = reader.u32();
  member.fileTime = reader.u32();
  member.unpackVersion = reader.u8();
  member.method = reader.u8();
  const std::uint16_t name_size = reader.u16();
  member.attributes = reader.u32();
  if (head.flags & MEMBER_LARGE) {
    if (head.size < kFileHeadBytes + kHighSizeBytes) return false;
    member.packedSize |= std::uint64_t{reader.u32()} << 32;
    member.unpackedSize |= std::uint64_t{reader.u32()} << 32;
  }
  if (reader.position() + name_size > head.size) return false;
  const std::size_t kept = std::min<std::size_t>(name_size, kMaxMemberName);
  const auto name = reader.take(kept);
  if (!reader.ok()) return false;
  std::memcpy(member.name, name.data(), kept);
  member.name[kept] = '\0';
  member.nameSize = static_cast<std::uint16_t>(kept);
  member.flags = head.flags;
  return true;
}

}  // namespace

bool read_archive_start(ArchiveInput& input, std::uint16_t* archive_flags) {
  std::uint8_t marker[sizeof kMarker];
  if (input.read(marker) != sizeof marker) return fail(ArchiveFailure::not_an_archive);
  if (std::memcmp(marker, kMarker, sizeof marker) != 0 && std::memcmp(marker, kOldMarker, sizeof marker) != 0) {
    return fail(ArchiveFailure::not_an_archive);
  }
  std::uint8_t bytes[kMainHeaderBytes];
  if (input.read(bytes) != sizeof bytes) return fail(ArchiveFailure::not_an_archive);
  ByteReader reader{bytes};
  reader.skip(3);  // HEAD_CRC (not checked), HEAD_TYPE
  const std::uint16_t flags = reader.u16();
  const std::uint16_t size = reader.u16();
  if (size < kMainHeaderBytes || !input.seek(sizeof kMarker + std::uint64_t{size})) {
    return fail(ArchiveFailure::not_an_archive);
  }
  *archive_flags = flags;
  return true;
}

bool read_next_member(ArchiveInput& input, MemberHeader& member) {
  for (;;) {
    const std::uint64_t start = input.position();
    std::uint8_t bytes[kHeaderBuffer];
    const std::size_t got = input.read(std::span(bytes, kBlockHeadBytes));
    if (got < kBlockHeadBytes) return false;
    ByteReader reader{std::span(bytes, kBlockHeadBytes)};
    reader.skip(2);  // HEAD_CRC, not checked
    BlockHead head;
    head.type = reader.u8();
    head.flags = reader.u16();
    head.size = reader.u16();
    if (head.size < kBlockHeadBytes || head.size > input.size() - start) return false;
    const std::size_t wanted = std::min<std::size_t>(head.size, kHeaderBuffer);
    if (input.read(std::span(bytes + kBlockHeadBytes, wanted - kBlockHeadBytes)) != wanted - kBlockHeadBytes) {
      return false;
    }
    const ByteReader whole{std::span(bytes, wanted)};
    std::uint64_t data_size = 0;
    if (head.type == kFileBlock) {
      if (!parse_member(whole, head, member)) return false;
      member.blockStart = start;
      member.dataStart = start + head.size;
      member.nextBlock = member.dataStart + member.packedSize;
      return input.seek(member.dataStart);
    }
    if (head.flags & BLOCK_HAS_DATA) {
      if (head.size < kAddSizeEnd) return false;
      data_size = le32_at(whole.view(), kBlockHeadBytes);
    }
    if (!input.seek(start + head.size + data_size)) return false;  // a block past the end
  }
}
