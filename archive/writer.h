// Writing RAR archives whose members the reader extracts (members of format
// 2.0: stored, compressed, or compressed in audio mode; optionally solid and encrypted).
//
// It writes what a RAR 2.0 archiver writes: the marker, a main header, and per member a file
// header (with its header CRC) followed by the packed data. The compressor is a lazy
// hash-chain matcher that uses every kind of symbol the format has (literals, matches of each
// length and distance row, repeats of the last match, the distance cache, short distances)
// and starts a new table set every blockSymbols symbols; audio members go through the same
// predictors the decoder runs.
//
// Callers: the command-line tool (create), the tests, the benchmarks and the build step that
// makes the game's data archive. Any thread; nothing is kept between calls. Uses the standard
// containers, so memory shortage surfaces as a 0 result, never as an exception.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class MemberPacking { stored, compressed, audio };

struct WriterMember {
  const char* name = nullptr;  // as stored; "\" separates folders. 1 to 259 characters
  std::span<const std::uint8_t> data;
  MemberPacking packing = MemberPacking::compressed;
  int audioChannels = 1;                  // 1 to 4: interleaved byte channels (audio only)
  std::uint32_t fileTime = 0x5A210000;    // MS-DOS date and time (here 2025-01-01 00:00)
  std::uint32_t attributes = 0x20;        // the host's attributes (Win32: archive)
  std::uint8_t hostOs = 2;                // 0 MS-DOS, 2 Win32, 3 Unix
};

struct WriterOptions {
  bool solid = false;                 // every compressed member continues the one before
  const char* password = nullptr;     // null or "": not encrypted; at most 254 characters
  std::uint32_t blockSymbols = 0x8000;  // symbols per table set (at least 1)
  int effort = 32;                    // hash-chain steps per position (at least 1)
  std::uint8_t method = 0x33;         // the METHOD byte of compressed members (0x31 to 0x35)
};

// What the compressor emitted, by kind; the tests check that each kind is really used.
struct WriterStats {
  std::uint64_t literals = 0;
  std::uint64_t matches = 0;                   // symbols 270-297
  std::uint64_t lengthRows[28] = {};           // their length rows
  std::uint64_t distanceRows[48] = {};         // their distance rows
  std::uint64_t repeats = 0;                   // symbol 256: the last match again
  std::uint64_t cacheHits[4] = {};             // symbols 257-260
  std::uint64_t shortRows[8] = {};             // symbols 261-268
  std::uint64_t tableSets = 0;                 // table sets written, the first ones included
  std::uint64_t audioBytes = 0;
};

// Writes an archive of the members, in order, into out (replacing what it held). Returns 1,
// or 0 when an argument is out of range (a missing or too long name, a member of 2 GB or more,
// a channel count outside 1 to 4, a password too long, no block symbols or effort) or memory
// is short. stats may be null.
int archive_write(std::vector<std::uint8_t>& out, std::span<const WriterMember> members,
                  const WriterOptions& options, WriterStats* stats = nullptr);
