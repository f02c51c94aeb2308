// Comments packed with the 1.5 scheme, decoded from a byte span (see
// unpack15.h). The packed bytes are hostile; the decoder bounds them, and the text is handed
// over only whole, with its CRC matching. The window, state and bit input live for the call.
// Runs on the caller's thread.
#include <algorithm>
#include <cstring>

#include "archive/format/crc32.h"
#include "archive/unpack/span_source.h"
#include "archive/unpack15/unpack15.h"

bool unpack15_comment(std::span<const std::uint8_t> packed, std::uint16_t text_crc, std::span<std::uint8_t> text) {
  if (packed.size() > 0xFFFFFFFFu) return false;
  Unpacker15 unpacker;
  HeapBlock input_block;
  BitInput* input = allocate_record<BitInput>(input_block);
  if (input == nullptr || !unpacker.prepare()) return false;
  SpanSource data{packed};
  input->start(data);
  unpacker.begin_member(false, text.size());
  std::size_t done = 0;
  for (WindowPiece piece = unpacker.decode_piece(*input); !piece.empty(); piece = unpacker.decode_piece(*input)) {
    for (const auto part : {piece.first, piece.second}) {
      if (!part.empty()) std::memcpy(text.data() + done, part.data(), part.size());
      done += part.size();
    }
  }
  if (unpacker.corrupt() || done != text.size()) return false;
  return (crc32_of(text) & 0xFFFF) == text_crc;
}
