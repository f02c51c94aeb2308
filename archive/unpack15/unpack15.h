// The decoder of the 1.5 generation (members of unpack version 13 to 15, and
// comments packed by the archivers of that time). No code tables travel in its stream: every
// symbol is a place in a self-sorting table, read as a number whose code set follows running
// averages; flag bytes, themselves such symbols, say which kind of token comes next (literal,
// short match, long match). Its window is 64 KB, as its longest distance is 0xFFFF.
//
// How a reader drives it, on the thread of the operation:
//   - prepare() once: the window and the state, about 70 KB in counted blocks, fresh.
//   - For each compressed member, in archive order: input.start(...) over the member's own
//     packed data (decrypted; reading restarts at bit 0 of every member, solid or not), then
//     begin_member(continues_solid, unp_size), then decode_piece(input) until it returns an
//     empty piece. After each call ask corrupt(): once true the member has failed (the call
//     that found the fault returns an empty piece, and so do all later ones).
//   - A solid chain: for these versions the member's own solid flag means nothing; when the
//     main header says the archive is solid, every compressed member after the first one
//     decoded passes continues_solid = true, and then it must follow its predecessor's last
//     (empty) piece: skipping a member of the chain means decoding it and dropping its pieces.
//     After a corrupt member the chain's state is lost: the members that continue it fail
//     too. Stored and empty members never touch the state and do not break a chain. This
//     decoder keeps only its own window and state: a 2.0 member between two 1.5 members of a
//     chain (its own decoder's business) leaves them as they were.
//   - begin_member resets, solid or not: the flag byte, the flag bits left, raw mode and the
//     repeat counter. Without continues_solid everything else starts fresh as well (window
//     position, tables, averages, weights, distance history); with it, all that carries on.
//   - Packed comments: unpack15_comment below (its own fresh state; comments are never
//     encrypted).
//
// Trust model: the packed data is hostile. Table places come from 4096-entry tables of the
// code sets and are bounded there (a place 256 from a flag byte fails the member), window
// positions are masked to 16 bits, a match that would reach before the first byte of the
// chain (or has distance 0) fails the member, and the member fails once its input is used
// up: every pass of the loop consumes a bit, so a member costs at most about 8 x its packed
// size passes. Nothing is allocated after prepare().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/unpack/bit_input.h"
#include "archive/unpack/heap_block.h"
#include "archive/unpack/window_piece.h"

namespace unpack15 {
struct Unpack15State;  // unpack15/state.h
}

class Unpacker15 {
 public:
  static constexpr std::size_t kWindowSize = 0x10000;

  // Allocates the window and the state (counted), fresh; false when memory is short.
  // Again on a prepared decoder: true, nothing changes.
  bool prepare();

  // Before a member's first piece (after a prepare() that succeeded): see the file's comment
  // for what resets.
  void begin_member(bool continues_solid, std::uint64_t unpacked_size);

  // Decodes the member's next piece into the window: tokens until the piece holds the window's
  // size less the longest token (267 bytes), so a piece is below 64 KB and never overwrites its
  // own start; never more than the member's size in all (a last token that runs past it is kept
  // in the window, for a solid successor, but not handed out). Empty once the member is
  // complete, or corrupt.
  WindowPiece decode_piece(BitInput& input);

  // The member failed: a flag byte at place 256, a match before the first byte (or at distance
  // 0), or more input used than the member has.
  bool corrupt() const { return broken; }

 private:
  HeapBlock windowBlock, stateBlock;
  std::uint8_t* window = nullptr;
  unpack15::Unpack15State* state = nullptr;
  std::uint64_t memberSize = 0;  // bytes the member has
  std::uint64_t memberMade = 0;  // bytes made so far (the last token may pass memberSize)
  bool flagsRead = false;        // the member's first flag byte has been read
  bool broken = false;
};

// A comment packed with the 1.5 scheme (comment blocks of unpack version 13 to 15 and a
// method other than stored): decodes packed into text, whose size is the block's unp_size,
// from a fresh state of its own. True when every byte was made and the low 16 bits of the
// text's CRC-32 equal text_crc. Any caller (the listing, the tests); it allocates about 140 KB
// for the call.
bool unpack15_comment(std::span<const std::uint8_t> packed, std::uint16_t text_crc, std::span<std::uint8_t> text);
