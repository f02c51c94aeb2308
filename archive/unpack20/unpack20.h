// The decoder of compressed members (the RAR 2.0 scheme): LZ77 over a 1 MB
// window with Huffman-coded literals, lengths and distances, a cache of four distances, and an
// audio mode of up to four byte channels with adaptive predictors. Members of a solid archive
// continue the window, tables and predictors of the member before.
//
// Extraction makes one Unpacker per operation, when the first compressed member is reached,
// and calls unpack once per member it processes. Runs on the thread of the operation.
#pragma once

#include <array>
#include <cstdint>

#include "archive/unpack/bit_input.h"
#include "archive/unpack20/huffman.h"
#include "archive/unpack/heap_block.h"
#include "archive/format/model20.h"

// The wanted member's bytes as they leave the window: a counted block that grows as bytes come
// (never beyond the member's size), so a header that only claims a large size costs nothing.
class MemberOutput {
 public:
  // expected: the member's size; first_guess: the block to start with (at most expected).
  bool begin(std::uint32_t expected, std::size_t first_guess);
  // False (nothing appended) when the bytes would pass the expected size, or memory is short.
  bool append(const std::uint8_t* bytes, std::size_t count);
  std::size_t size() const { return used; }
  std::uint32_t expected_size() const { return limit; }
  HeapBlock& block() { return storage; }

 private:
  HeapBlock storage;
  std::size_t used = 0;
  std::uint32_t limit = 0;
};

// Everything the decoder keeps from member to member except the window and the input.
struct UnpackState {
  DecodeTable main, distance, repeatLength, bitLength;
  std::array<DecodeTable, kMaxChannels> audioTables;
  std::array<std::uint8_t, kAllTablesSize> previousLengths;
  MatchHistory history;
  AudioState audio;
  bool audioMode;
  std::uint32_t unpackPos;     // where the next byte goes
  std::uint32_t writePos;      // the first byte not yet handed to the output
  std::uint64_t produced;      // bytes made since the last non-solid member
};

// Reads a table set from the input (the step after a table switch); false when the input ran
// out on the way. Shared with the tests.
bool read_tables(UnpackState& state, BitInput& input);

class Unpacker {
 public:
  // Allocates the window, the state and the input buffer (counted); false when memory is short.
  bool prepare();
  // Decodes one member of unpacked_size bytes from packed (real_bytes of it exist). solid: it
  // continues the member before. output: the wanted member's bytes, or null for a member
  // decoded only to build up the window. False when the data is corrupt: the input ran out, a
  // distance reaches before the first byte made, or the member makes more bytes than its size.
  bool unpack(PackedSource& packed, std::uint64_t real_bytes, bool solid, std::uint32_t unpacked_size,
              MemberOutput* output);

 private:
  HeapBlock windowBlock, stateBlock, inputBlock;
  std::uint8_t* window = nullptr;
  UnpackState* state = nullptr;
  BitInput* input = nullptr;
};
