// Archive and member comments (see reader.h): a comment block, stored or
// packed, inside the main header, after it, or between a member's name and its data; or, from
// a later writer, a length and the text.
//
// Trust model: the block is hostile like every header. Its sizes are bounded by the 16-bit
// fields and by the bytes it really has; a packed text is decoded from a fresh state of its own
// into at most its stated size and must match its stated CRC, else there is no comment. A
// comment never fails its member or the walk. Comments are not encrypted.
#include <algorithm>
#include <cstring>

#include "archive/format/crc32.h"
#include "archive/reader/reader.h"
#include "archive/unpack/span_source.h"
#include "base/byte_reader.h"

namespace {

constexpr std::size_t kCommentHeadBytes = 13;
constexpr std::uint8_t kPackedWith20 = 20;
constexpr std::uint8_t kFirstVersion15 = 13;
constexpr std::uint8_t kLastVersion15 = 15;

// A comment packed with the 2.0 scheme, decoded into text (size bytes); false when it cannot be.
bool unpack20_comment(ArchiveReader& r, std::span<const std::uint8_t> packed, std::uint8_t* text, std::size_t size) {
  if (r.bits == nullptr && (r.bits = allocate_record<BitInput>(r.bitsBlock)) == nullptr) return false;
  Unpacker20 decoder;  // a state of its own: the archive's chain may be half way through
  if (!decoder.prepare()) return false;
  SpanSource source{packed};
  r.bits->start(source);
  decoder.begin_member(false, size);
  std::size_t made = 0;
  for (WindowPiece piece = decoder.decode_piece(*r.bits); !piece.empty(); piece = decoder.decode_piece(*r.bits)) {
    for (const auto part : {piece.first, piece.second}) {
      if (!part.empty()) std::memcpy(text + made, part.data(), part.size());
      made += part.size();
    }
  }
  return !decoder.corrupt() && made == size;
}

// The text of a comment block (raw: the block from its start); its length, 0 for none.
std::size_t comment_block_text(ArchiveReader& r, std::span<const std::uint8_t> raw, HeapBlock& text) {
  ByteReader reader{raw};
  reader.skip(2);
  const std::uint8_t type = reader.u8();
  reader.skip(2);
  const std::uint16_t head_size = reader.u16();
  const std::uint16_t size = reader.u16();
  const std::uint8_t version = reader.u8();
  const std::uint8_t method = reader.u8();
  const std::uint16_t text_crc = reader.u16();
  if (type == kCommentBlock && reader.ok() && head_size >= kCommentHeadBytes && head_size <= raw.size()) {
    const auto payload = raw.subspan(kCommentHeadBytes, head_size - kCommentHeadBytes);
    if (size == 0 || !text.allocate(std::size_t{size} + 1)) return 0;
    bool made = false;
    if (method == kMethodStored) {
      made = payload.size() >= size;
      if (made) std::memcpy(text.data(), payload.data(), size);
    } else if (version == kPackedWith20) {
      made = unpack20_comment(r, payload, text.data(), size);
    } else if (version >= kFirstVersion15 && version <= kLastVersion15) {
      made = unpack15_comment(payload, text_crc, std::span(text.data(), size));
    }
    if (!made || (crc32_of(std::span(text.data(), size)) & 0xFFFF) != text_crc) return 0;
    text.data()[size] = 0;
    return size;
  }
  // A later writer's form: a 16-bit length and the text.
  const std::uint16_t length = raw.size() >= 2 ? le16_at(raw, 0) : 0;
  if (length == 0 || length > raw.size() - 2 || !text.allocate(std::size_t{length} + 1)) return 0;
  std::memcpy(text.data(), raw.data() + 2, length);
  text.data()[length] = 0;
  return length;
}

}  // namespace

std::size_t read_comment(ArchiveReader& r, std::uint64_t at, std::size_t bytes, HeapBlock& text) {
  HeapBlock raw;
  if (!r.input.seek(at) || !raw.allocate(bytes)) return 0;
  const std::size_t got = r.input.read(std::span(raw.data(), bytes));
  return comment_block_text(r, std::span<const std::uint8_t>(raw.data(), got), text);
}
