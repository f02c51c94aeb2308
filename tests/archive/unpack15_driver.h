// The 1.5 decoder driven straight from packed bytes, as the streaming reader
// drives it, with the shape of its pieces kept for the tests. Tests only; single-threaded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/format/crc32.h"
#include "archive/unpack/span_source.h"
#include "archive/unpack15/unpack15.h"
#include "archive_fixture.h"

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
    SpanSource data{packed.first(std::min(real_bytes, packed.size()))};
    BitInput& in = *reinterpret_cast<BitInput*>(inputBlock.data());
    in.start(data);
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
