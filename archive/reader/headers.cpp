// The marker, the main header and the block headers of a volume (see
// headers.h).
//
// Trust model: the bytes are hostile. Every header is read whole into a small buffer first and
// parsed through a ByteReader; a header shorter than its fixed fields, one that reaches past
// the end of the volume, or a name that reaches past its header is broken, and ends the walk
// there. Sizes are added in 64 bits, so no block start can wrap round or point backwards. A
// member's packed data starts at its block start + HEAD_SIZE (comments, salt and extended
// times may lie between the name and the data); with LARGE, two high size words come before
// the name. Nothing is allocated.
#include "archive/reader/headers.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"

namespace {

constexpr std::uint8_t kOldMarker[7] = {'Z', 'e', 'n', 't', 'a', 'k', '!'};
constexpr std::uint64_t kLongestProgram = 1 << 20;  // what may come before the marker
constexpr std::size_t kMainHeaderBytes = 13;
constexpr std::size_t kBlockHeadBytes = 7;
constexpr std::size_t kFileHeadBytes = 32;
constexpr std::size_t kHighSizeBytes = 8;
constexpr std::size_t kAddSizeEnd = 11;  // a block's data size is the word at offset 7
// The most of a header ever looked at: fixed fields, high sizes and the kept name field.
constexpr std::size_t kHeaderBuffer = kFileHeadBytes + kHighSizeBytes + kMaxNameField;

struct BlockHead {
  std::uint8_t type;
  std::uint16_t flags;
  std::uint16_t size;
};

// The name field: kept whole (up to kMaxNameField) for the Unicode form, and as a C string.
void keep_name(std::span<const std::uint8_t> field, std::uint16_t stored_size, MemberHeader& member) {
  member.nameFieldSize = static_cast<std::uint16_t>(std::min(field.size(), kMaxNameField));
  const std::size_t kept = std::min<std::size_t>(field.size(), kMaxMemberName);
  if (!field.empty()) {
    std::memcpy(member.nameField, field.data(), member.nameFieldSize);
    std::memcpy(member.name, field.data(), kept);
  }
  member.name[kept] = '\0';
  member.nameSize = static_cast<std::uint16_t>(std::min<std::size_t>(stored_size, kMaxMemberName));
}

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
  const std::size_t name_end = reader.position() + name_size;
  if (name_end > head.size) return false;
  keep_name(reader.take(std::min<std::size_t>(name_size, reader.remaining())), name_size, member);
  member.flags = head.flags;
  member.commentAt = member.commentBytes = 0;
  if ((head.flags & MEMBER_COMMENT) && head.size > name_end) {
    member.commentBytes = static_cast<std::uint16_t>(head.size - name_end);
  }
  return reader.ok();
}

// The marker's offset: at the start, else the first one within kLongestProgram bytes.
bool find_marker(ArchiveInput& input, std::uint64_t& at) {
  std::uint8_t bytes[4096 + sizeof kMarker];
  std::size_t held = input.read(std::span(bytes, sizeof kMarker));
  if (held == sizeof kMarker && std::memcmp(bytes, kOldMarker, sizeof kOldMarker) == 0) {
    at = 0;
    return true;
  }
  std::uint64_t base = 0;  // the volume's offset of bytes[0]
  while (held >= sizeof kMarker) {
    const auto found = std::search(bytes, bytes + held, std::begin(kMarker), std::end(kMarker));
    if (found != bytes + held) {
      at = base + static_cast<std::uint64_t>(found - bytes);
      return true;
    }
    const std::size_t keep = sizeof kMarker - 1;
    std::memmove(bytes, bytes + held - keep, keep);
    base += held - keep;
    if (base > kLongestProgram) return false;
    held = keep + input.read(std::span(bytes + keep, sizeof bytes - keep));
  }
  return false;
}

}  // namespace

bool read_archive_start(ArchiveInput& input, ArchiveStart& start) {
  if (!find_marker(input, start.markerAt) || !input.seek(start.markerAt + sizeof kMarker)) return false;
  std::uint8_t bytes[kMainHeaderBytes];
  if (input.read(bytes) != sizeof bytes) return false;
  ByteReader reader{bytes};
  reader.skip(3);  // HEAD_CRC (not checked), HEAD_TYPE
  start.flags = reader.u16();
  const std::uint16_t size = reader.u16();
  const std::uint64_t header_at = start.markerAt + sizeof kMarker;
  if (size < kMainHeaderBytes || !input.seek(header_at + size)) return false;
  start.commentAt = header_at + kMainHeaderBytes;
  start.commentBytes = (start.flags & ARCHIVE_COMMENT) ? static_cast<std::uint16_t>(size - kMainHeaderBytes) : 0;
  return true;
}

Block read_next_block(ArchiveInput& input, MemberHeader& member) {
  for (;;) {
    Block block;
    block.start = input.position();
    std::uint8_t bytes[kHeaderBuffer];
    const std::size_t got = input.read(std::span(bytes, kBlockHeadBytes));
    if (got == 0) return block;
    block.kind = BlockKind::broken;
    if (got < kBlockHeadBytes) return block;
    ByteReader reader{std::span(bytes, kBlockHeadBytes)};
    reader.skip(2);  // HEAD_CRC, not checked
    BlockHead head;
    head.type = reader.u8();
    head.flags = block.flags = reader.u16();
    head.size = block.size = reader.u16();
    if (head.size < kBlockHeadBytes || head.size > input.size() - block.start) return block;
    const std::size_t wanted = std::min<std::size_t>(head.size, kHeaderBuffer);
    if (input.read(std::span(bytes + kBlockHeadBytes, wanted - kBlockHeadBytes)) != wanted - kBlockHeadBytes) {
      return block;
    }
    const ByteReader whole{std::span(bytes, wanted)};
    if (head.type == kFileBlock) {
      if (!parse_member(whole, head, member)) return block;
      member.blockStart = block.start;
      member.dataStart = block.start + head.size;
      member.nextBlock = member.dataStart + member.packedSize;
      if (member.commentBytes > 0) member.commentAt = member.dataStart - member.commentBytes;
      block.kind = input.seek(member.dataStart) ? BlockKind::member : BlockKind::broken;
      return block;
    }
    std::uint64_t data_size = 0;
    if (head.flags & BLOCK_HAS_DATA) {
      if (head.size < kAddSizeEnd) return block;
      data_size = le32_at(whole.view(), kBlockHeadBytes);
    }
    if (!input.seek(block.start + head.size + data_size)) return block;  // a block past the end
    if (head.type == kEndBlock) {
      block.kind = BlockKind::volume_end;
      return block;
    }
    if (head.type == kCommentBlock) {
      block.kind = BlockKind::comment;
      return block;
    }
  }
}
