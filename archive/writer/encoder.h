// The writer's compressor, internal to the folder (and its tests): the bit
// output, Huffman code lengths, the coder's mirror of the decoder's state, the LZ parser and
// the member encoder. The thread of the archive_write call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/format/codes20.h"
#include "archive/format/model20.h"
#include "archive/writer.h"

// >>bits

// Bits into a byte vector, most significant first (as the decoder takes them).
class BitOutput {
 public:
  explicit BitOutput(std::vector<std::uint8_t>& bytes) : out(bytes) {}
  // The low count bits of value (count at most 32).
  void put(std::uint32_t value, unsigned count) {
    if (count == 0) return;
    accumulator = accumulator << count | (value & ((std::uint64_t{1} << count) - 1));
    pending += count;
    while (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> pending));
    }
  }
  // Zero bits up to the next byte boundary.
  void align() { put(0, (8 - pending % 8) % 8); }

 private:
  std::vector<std::uint8_t>& out;
  std::uint64_t accumulator = 0;
  unsigned pending = 0;
};

// >>codes

// Lengths (0 to max_length) of a Huffman code for the frequencies: every symbol with a
// frequency gets a code; a lone symbol gets length 1.
std::vector<std::uint8_t> code_lengths(std::span<const std::uint32_t> frequencies, int max_length = kMaxCodeLength);

// The canonical code of each symbol for those lengths, as the decoder assigns them.
std::vector<std::uint16_t> canonical_codes(std::span<const std::uint8_t> lengths);

struct CodeTable {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
  void set(std::vector<std::uint8_t> new_lengths) {
    codes = canonical_codes(new_lengths);
    lengths = std::move(new_lengths);
  }
  bool has(unsigned symbol) const { return symbol < lengths.size() && lengths[symbol] != 0; }
  void put(BitOutput& out, unsigned symbol) const { out.put(codes[symbol], lengths[symbol]); }
};

// >>model

// The coder's copy of everything the decoder keeps across members, updated in the same steps.
struct EncoderModel {
  MatchHistory history;
  AudioState audio;
  bool audioMode = false;
  bool hasTables = false;  // a table set has been sent in this solid chain
  std::array<std::uint8_t, kAllTablesSize> previousLengths{};
  CodeTable main, distance, repeatLength;
  std::array<CodeTable, kMaxChannels> audioTables;
  std::vector<std::uint8_t> window;  // the chain's last bytes (at most a window's worth)
};

// >>symbols

// One coded step: a main (or audio) symbol and what follows it.
struct Token {
  std::uint16_t symbol = 0;
  std::uint16_t second = 0xFFFF;  // distance slot (270-297) or repeat-length row (257-260)
  std::uint8_t extraBits = 0;     // after the symbol: length (270-297), short distance (261-268)
  std::uint8_t secondBits = 0;    // after the second symbol
  std::uint32_t extra = 0;
  std::uint32_t secondExtra = 0;
};

// Turns data into tokens, a block at a time, with a lazy hash-chain matcher. The buffer holds
// the chain's earlier bytes followed by the member's; parsing starts at start. The history is
// the model's and is updated token by token.
class LzParser {
 public:
  LzParser(std::span<const std::uint8_t> buffer, std::size_t start, MatchHistory& history, int effort);
  // Appends up to max_tokens tokens; false once the data is used up (nothing appended).
  bool next_block(std::vector<Token>& tokens, std::size_t max_tokens, WriterStats& stats);

 private:
  struct Candidate;
  Candidate best_at(std::size_t pos);
  void insert_until(std::size_t pos);
  std::uint32_t match_length(std::size_t pos, std::uint32_t distance, std::uint32_t most) const;
  Token emit(const Candidate& candidate, std::size_t pos, WriterStats& stats);

  std::span<const std::uint8_t> bytes;
  std::size_t pos;
  std::size_t inserted = 0;
  MatchHistory& history;
  int effort;
  std::vector<std::int32_t> head, chain, pairs;
};

// >>members

// Writes a table set for lengths (374 entries, or 257 per channel in audio mode), mirroring
// the decoder's table read in the model.
void write_tables(BitOutput& out, EncoderModel& model, std::span<const std::uint8_t> lengths, bool audio,
                  int channels);

// The packed data of one compressed member (before encryption), continuing the model when
// continues is set (else the model starts afresh). For an encrypted member, pad_for_cipher
// ends the data with a harmless symbol, so that the zero padding decodes to nothing.
void encode_member(EncoderModel& model, std::span<const std::uint8_t> data, const WriterMember& member,
                   const WriterOptions& options, bool continues, bool pad_for_cipher, std::vector<std::uint8_t>& packed,
                   WriterStats& stats);
