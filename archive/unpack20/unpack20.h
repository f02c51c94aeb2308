// The decoder of compressed members of unpack version 20 (the RAR 2.0 scheme):
// LZ77 over a 1 MB window with Huffman-coded literals, lengths and distances, a cache of four
// distances, and an audio mode of up to four byte channels with adaptive predictors. Members of
// a solid chain continue the window, tables and predictors of the member before.
//
// The streaming reader owns one per archive, made when its first 2.0 member is decoded, and
// drives it a member at a time: begin_member, then decode_piece until the piece is empty. The
// 1.5 generation's decoder has the same four calls. Runs on the thread of its reader.
#pragma once

#include <array>
#include <cstdint>

#include "archive/format/model20.h"
#include "archive/unpack/bit_input.h"
#include "archive/unpack/heap_block.h"
#include "archive/unpack/window_piece.h"
#include "archive/unpack20/huffman.h"

// Everything the decoder keeps from member to member except the window.
struct Unpack20State {
  DecodeTable main, distance, repeatLength, bitLength;
  std::array<DecodeTable, kMaxChannels> audioTables;
  std::array<std::uint8_t, kAllTablesSize> previousLengths;
  MatchHistory history;
  AudioState audio;
  bool audioMode;
  std::uint32_t unpackPos;  // where the next byte goes
  std::uint64_t produced;   // bytes made since the chain started: how far back a match may reach
};

// Reads a table set from the input (the step after a table switch); false when the input ran
// out on the way.
bool read_tables(Unpack20State& state, BitInput& input);

class Unpacker20 {
 public:
  // The most bytes one piece holds: pieces stay small enough to be copied out of the cache.
  static constexpr std::uint32_t kPieceBytes = 0x10000;

  // Allocates the window and the state (counted blocks); false when memory is short. Once.
  bool prepare();
  // A member of unpacked_size bytes starts (1 or more). continues_solid: it continues the chain
  // of the member decoded before; else everything starts afresh, and its first piece begins by
  // reading its tables.
  void begin_member(bool continues_solid, std::uint64_t unpacked_size);
  // Decodes the member's next bytes (at most kPieceBytes) from input and hands them out; empty
  // once the member is complete, or corrupt.
  WindowPiece decode_piece(BitInput& input);
  // The member could not be decoded: its input ran out, a match reached before the chain's first
  // byte, or it made more bytes than its size.
  bool corrupt() const { return broken; }

 private:
  std::uint32_t decode_lz(BitInput& input, std::uint32_t pos, std::uint32_t end);
  std::uint32_t decode_audio(BitInput& input, std::uint32_t pos, std::uint32_t end);
  bool switch_tables(BitInput::Held& in, BitInput& input);
  void finish_member(BitInput& input);

  HeapBlock windowBlock, stateBlock;
  std::uint8_t* window = nullptr;
  Unpack20State* state = nullptr;
  std::uint64_t left = 0;  // bytes of the member not made yet
  bool tablesDue = false;
  bool broken = false;
};
