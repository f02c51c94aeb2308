// The blocks of one volume, as the reader walks them: the marker and the main
// header, then member headers, comment blocks and the end block; blocks of every other kind
// (sub-blocks included) are passed over by their size. Runs on the thread of its reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/format/blocks.h"
#include "archive/reader/source.h"

// The most of a name field kept: the 8-bit name and, after a zero, its Unicode form.
inline constexpr std::size_t kMaxNameField = 1024;

struct ArchiveStart {
  std::uint64_t markerAt = 0;      // 0 unless a program comes before the archive
  std::uint16_t flags = 0;         // ARCHIVE_SOLID, ARCHIVE_VOLUME, ...
  std::uint64_t commentAt = 0;     // a comment block inside the main header: where it starts
  std::uint16_t commentBytes = 0;  // and its size (0: none)
};

// What a member header says (of the volume it was read in).
struct MemberHeader {
  std::uint64_t blockStart = 0;
  std::uint64_t dataStart = 0;  // block start + HEAD_SIZE
  std::uint64_t nextBlock = 0;  // data start + packed size
  std::uint64_t packedSize = 0;
  std::uint64_t unpackedSize = 0;
  std::uint16_t flags = 0;
  std::uint8_t hostOs = 0;
  std::uint32_t fileCrc = 0;
  std::uint32_t fileTime = 0;
  std::uint8_t unpackVersion = 0;
  std::uint8_t method = 0;
  std::uint32_t attributes = 0;
  std::uint16_t nameSize = 0;  // stored length, capped at kMaxMemberName
  char name[kMaxMemberName + 1] = {};  // the stored name's first bytes, up to a zero in them
  std::uint16_t nameFieldSize = 0;     // the whole stored field, capped at kMaxNameField
  std::uint8_t nameField[kMaxNameField] = {};
  std::uint64_t commentAt = 0;     // a comment between the name and the data: where it starts
  std::uint16_t commentBytes = 0;  // and how many bytes it may take (0: none)
};

enum class BlockKind {
  member,      // a member header: input left at the member's data
  comment,     // a comment block of its own (an archive comment after the main header)
  volume_end,  // the end block: the volume's blocks end here (Block::flags tells of a next one)
  none,        // no bytes left
  broken,      // a header that contradicts itself or reaches past the end of the volume
};

struct Block {
  BlockKind kind = BlockKind::none;
  std::uint16_t flags = 0;
  std::uint64_t start = 0;  // where the block starts
  std::uint16_t size = 0;   // its HEAD_SIZE
};

// Finds the marker (at the start, or after a program of at most 1 MB) and reads the main
// header, leaving the input at the first block. False when the input is no archive.
bool read_archive_start(ArchiveInput& input, ArchiveStart& start);

// Reads the next block of interest from the input's position (passing over others); the
// member's fields go into member. Input after a comment block or the end block: past them.
Block read_next_block(ArchiveInput& input, MemberHeader& member);
