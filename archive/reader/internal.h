// What the reader's files share (and its tests): the state record, the
// source of bytes, the block headers and the packed-data reader. Everything here runs on the
// thread of the operation that uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "archive/archive.h"
#include "archive/format/cipher20.h"
#include "archive/unpack/bit_input.h"
#include "archive/unpack/heap_block.h"

// >>state

// The reader's only process-wide state: the failure reason of the last operation. Written by
// the operation that runs; read by the callers of archive.h. (The memory figures are the
// counted blocks' own: archive/unpack/heap_block.h.)
struct ArchiveState {
  ArchiveFailure lastFailure = ArchiveFailure::none;
};
extern ArchiveState archive_state;

// Records the reason and returns 0, so that failures read `return fail(...)`.
int fail(ArchiveFailure failure);

// >>input

// The archive's bytes, from a file or a MemoryArchive: reads and seeks bounded by the size
// measured when it was opened.
class ArchiveInput {
 public:
  // Opens the source and measures it; false (with the failure recorded) when it cannot.
  bool open(ArchiveSource source);
  std::uint64_t size() const { return total; }
  std::uint64_t position() const { return cursor; }
  // False (position unchanged) beyond the end.
  bool seek(std::uint64_t position);
  // Up to out.size() bytes, never past the end; the count read (0 at the end or on an error).
  std::size_t read(std::span<std::uint8_t> out);

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file;
  MemoryArchive* memory = nullptr;
  std::uint64_t total = 0;
  std::uint64_t cursor = 0;
};

// >>headers

// What the member headers say, read by read_next_member.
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
  char name[kMaxMemberName + 1] = {};
};

// Reads the marker and the main header, leaving the input at the first block. Returns the main
// header's flags in *archive_flags. False (failure recorded) when the source is no archive.
bool read_archive_start(ArchiveInput& input, std::uint16_t* archive_flags);

// Reads block headers from the input's position until a member header (true, input left at
// the member's data) or the end of the list (false): no more bytes, a block past the end of
// the archive, or a header that contradicts itself. Blocks of other kinds are passed over.
bool read_next_member(ArchiveInput& input, MemberHeader& member);

// >>packed data

// One member's packed data as the decoder and the stored copy read it: at most its packed size
// (and never past the archive's end), decrypted when a cipher is given.
class PackedData final : public PackedSource {
 public:
  PackedData(ArchiveInput& input, std::uint64_t bytes, CipherState* cipher)
      : source(&input), left(bytes), cipher(cipher) {}
  // Up to out.size() bytes; whole blocks when encrypted, so ask for multiples of 16.
  std::size_t read(std::span<std::uint8_t> out) override;
  std::uint64_t remaining() const override { return left; }

 private:
  ArchiveInput* source;
  std::uint64_t left;
  CipherState* cipher;
};
