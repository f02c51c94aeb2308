// A test-only reader of the 1.5 generation's members: walks an archive
// lying in memory with today's header reading and decodes every member of unpack version 13
// to 15 with Unpacker15 (decrypting with the 1.5 cipher, continuing a solid chain when the main
// header says the archive is solid), plus the comments. The streaming reader takes its place.
// Tests only; single-threaded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/bit_input.h"
#include "archive/crc32.h"
#include "archive/format/cipher15.h"
#include "archive/internal.h"
#include "archive/unpack15/unpack15.h"
#include "archive_fixture.h"
#include "base/byte_reader.h"

// One member's data through Unpacker15: its bytes and the shape of its pieces.
struct Decoded15 {
  Bytes bytes;
  bool corrupt = false;
  std::size_t pieces = 0;
  std::size_t largestPiece = 0;
  bool wrapped = false;  // a piece came in two spans
};

// A prepared decoder and bit input, decoding members from byte spans.
class Decoder15 {
 public:
  Decoder15() {
    if (!unpacker.prepare() || allocate_record<BitInput>(inputBlock) == nullptr) ADD_FAILURE() << "out of memory";
  }

  // packed: the member's data (real_bytes of it exist, all of it unless said); continues: it
  // continues the solid chain.
  Decoded15 decode(std::span<const std::uint8_t> packed, std::uint64_t size, bool continues = false,
                   std::size_t real_bytes = SIZE_MAX) {
    Decoded15 out;
    const std::size_t real = std::min(real_bytes, packed.size());
    MemoryArchive memory{packed.data(), static_cast<std::uint32_t>(real), 0};
    ArchiveInput source;
    source.open(&memory);
    PackedData data{source, real, nullptr};
    BitInput& in = *reinterpret_cast<BitInput*>(inputBlock.data());
    in.start(data, real);
    unpacker.begin_member(continues, size);
    for (WindowPiece piece = unpacker.decode_piece(in); !piece.empty(); piece = unpacker.decode_piece(in)) {
      out.bytes.insert(out.bytes.end(), piece.first.begin(), piece.first.end());
      out.bytes.insert(out.bytes.end(), piece.second.begin(), piece.second.end());
      ++out.pieces;
      out.largestPiece = std::max(out.largestPiece, piece.size());
      out.wrapped = out.wrapped || !piece.second.empty();
      if (out.bytes.size() > size) ADD_FAILURE() << "pieces past the member's size";
    }
    out.corrupt = unpacker.corrupt();
    return out;
  }

 private:
  Unpacker15 unpacker;
  HeapBlock inputBlock;
};

struct Member15 {
  MemberHeader header;
  bool decoded = false;  // a 1.5 member with data (not a folder, not empty)
  bool corrupt = false;  // the decoder said so
  Bytes bytes;
  bool crc_ok() const { return decoded && !corrupt && crc32_of(bytes) == header.fileCrc; }
};

inline constexpr std::uint16_t kArchiveCommentFlag = 0x0002;
inline constexpr std::uint16_t kMemberCommentFlag = 0x0008;

// A comment block at offset at of bytes: its text, and whether it decoded with its CRC
// matching. Empty and false when the block is not one.
struct Comment15 {
  bool ok = false;
  Bytes text;
};

inline Comment15 read_comment_block(std::span<const std::uint8_t> bytes) {
  Comment15 comment;
  if (bytes.size() < 13 || bytes[2] != 0x75) return comment;
  const std::uint16_t head_size = le16_at(bytes, 5);
  const std::uint16_t unpacked = le16_at(bytes, 7);
  const std::uint8_t version = bytes[9], method = bytes[10];
  const std::uint16_t text_crc = le16_at(bytes, 11);
  if (head_size < 13 || head_size > bytes.size() || version < 13 || version > 15) return comment;
  const auto payload = bytes.subspan(13, head_size - 13);
  comment.text.resize(unpacked);
  if (method == kMethodStored) {
    if (payload.size() < unpacked) return comment;
    std::memcpy(comment.text.data(), payload.data(), unpacked);
    comment.ok = (crc32_of(comment.text) & 0xFFFF) == text_crc;
  } else {
    comment.ok = unpack15_comment(payload, text_crc, comment.text);
  }
  return comment;
}

class Reader15 {
 public:
  explicit Reader15(const Bytes& archive) : bytes(archive) {}

  // Every member in order; the 1.5 ones with data decoded. False when the archive cannot be
  // opened.
  bool read_all(const char* password, std::vector<Member15>& members) {
    MemoryArchive memory{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    ArchiveInput input;
    std::uint16_t flags = 0;
    if (!input.open(&memory) || !read_archive_start(input, &flags)) return false;
    solid = (flags & ARCHIVE_SOLID) != 0;
    decodedBefore = false;
    Member15 member;
    while (read_next_member(input, member.header)) {
      decode(member, password);
      members.push_back(member);
      member = Member15{};
      if (!input.seek(members.back().header.nextBlock)) break;
    }
    return true;
  }

  // The archive comment (main header flag 0x0002): the comment block after the main header's 13
  // bytes, inside the header or as the next block.
  Comment15 archive_comment() const {
    if (bytes.size() < 20 || !(le16_at(bytes, 10) & kArchiveCommentFlag)) return {};
    return read_comment_block(std::span(bytes).subspan(20));
  }

  // A member's embedded comment block, between its name and its data.
  Comment15 member_comment(const MemberHeader& header) const {
    if (!(header.flags & kMemberCommentFlag)) return {};
    const std::size_t name_end = header.blockStart + 32 + le16_at(bytes, header.blockStart + 26);
    if (name_end >= header.dataStart) return {};
    return read_comment_block(std::span(bytes).subspan(name_end, header.dataStart - name_end));
  }

 private:
  static bool is_folder(const MemberHeader& h) {
    return (h.flags & MEMBER_DIRECTORY) == MEMBER_DIRECTORY || (h.hostOs <= 2 && (h.attributes & 0x10));
  }

  void decode(Member15& member, const char* password) {
    const MemberHeader& h = member.header;
    if (h.unpackVersion < 13 || h.unpackVersion > 15 || is_folder(h) || h.unpackedSize == 0) return;
    if (h.dataStart + h.packedSize > bytes.size()) return;
    Bytes packed(bytes.begin() + static_cast<std::ptrdiff_t>(h.dataStart),
                 bytes.begin() + static_cast<std::ptrdiff_t>(h.dataStart + h.packedSize));
    if ((h.flags & MEMBER_ENCRYPTED) && password != nullptr) {
      Cipher15State cipher;
      crypt15_set_keys(cipher, std::span(password, std::strlen(password)));
      crypt15_bytes(cipher, packed);
    }
    member.decoded = true;
    if (h.method == kMethodStored) {
      member.bytes.assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min<std::uint64_t>(h.unpackedSize, packed.size())));
      return;
    }
    Decoded15 out = decoder.decode(packed, h.unpackedSize, solid && decodedBefore);
    member.bytes = std::move(out.bytes);
    member.corrupt = out.corrupt;
    decodedBefore = !out.corrupt;  // after a fault the chain is lost
  }

  const Bytes& bytes;
  Decoder15 decoder;
  bool solid = false;
  bool decodedBefore = false;
};
