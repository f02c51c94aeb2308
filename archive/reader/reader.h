// The streaming reader's state and what its files share (and its tests):
// the volume set, a member's data across its parts, the reader record and the steps the walk
// and the reading take. Everything here runs on the thread of the reader's owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "archive/format/cipher15.h"
#include "archive/format/cipher20.h"
#include "archive/reader/headers.h"
#include "archive/reader/source.h"
#include "archive/reader/volume_names.h"
#include "archive/unpack/bit_input.h"
#include "archive/unpack/heap_block.h"
#include "archive/unpack/window_piece.h"
#include "archive/unpack15/unpack15.h"
#include "archive/unpack20/unpack20.h"

// >>volumes

// The most volumes a set may have: the old naming scheme has 901 names.
inline constexpr int kMaxVolumes = 1000;

// The volumes the reader may open: the given file and the files named after it by the naming
// rule, or memory blocks. Volume 0 is the one given.
class VolumeSet {
 public:
  void set_source(const ArchiveSource& source);
  // Opens volume index into input and reads its start. none: there is no such volume (no file
  // of that name, no such memory block); for index 0, also a file that cannot be opened.
  enum class Opened { ok, none, not_archive, not_next, seen_before };
  Opened open(int index, ArchiveInput& input, ArchiveStart& start);
  // The file name of a volume (empty in memory, or past the naming scheme's end).
  std::string name(int index) const;
  bool in_memory() const { return !fromFile; }

 private:
  bool same_as_earlier(int index) const;

  bool fromFile = false;
  std::string path;  // the given volume's, kept: the caller's text may not outlive the opening
  MemoryArchive* memoryArchive = nullptr;
  std::span<const std::uint8_t> bytes;
  ArchiveVolumes memoryVolumes;
  bool newNaming = false;  // the first volume's main header says so
};

// >>member data

struct ArchiveReader;

// The current member's packed data, part after part across its volumes, decrypted as it comes
// (with the 1.5 cipher byte by byte; the 2.0 cipher keeps a block's decrypted tail for the next
// read, so any size may be asked). The decoders' bit input reads it; stored members are read
// from it straight.
class MemberData final : public PackedSource {
 public:
  void begin(ArchiveReader& reader, CipherState* cipher, Cipher15State* older_cipher);
  std::size_t read(std::span<std::uint8_t> out) override;
  std::uint64_t remaining() const override { return partLeft + (carryTo - carryFrom); }

 private:
  std::size_t read_raw(std::span<std::uint8_t> out);

  ArchiveReader* owner = nullptr;
  CipherState* cipher20 = nullptr;
  Cipher15State* cipher15 = nullptr;
  std::uint64_t partLeft = 0;
  bool morePartsAfter = false;
  std::uint8_t carry[kCipherBlock] = {};
  std::size_t carryFrom = 0, carryTo = 0;  // decrypted bytes of carry not handed out yet
};

// >>reader

// Where a member's parts end, found by reading the first header of each next volume.
struct MemberParts {
  int count = 1;
  std::uint64_t packedSize = 0;  // all parts
  std::uint32_t fileCrc = 0;     // the last part's
  int lastVolume = 0;
  std::uint64_t lastEnd = 0;     // the block after the last part's data
  ArchiveFailure failure = ArchiveFailure::none;  // why the parts cannot all be read
  std::string failedVolume;
};

// A decoder generation's solid chain: whether a member may continue it.
struct SolidChain {
  bool started = false;                            // a member of it was decoded
  ArchiveFailure broken = ArchiveFailure::none;    // why it cannot be continued, if it cannot
};

enum class MemberPhase { none, stepped, reading, finished };

struct ArchiveReader {
  unsigned openFlags = 0;
  char password[kMaxArchivePassword + 1] = {};
  std::size_t passwordLength = 0;

  // The volume being read.
  VolumeSet volumes;
  ArchiveInput input;
  int volume = 0;
  std::uint16_t archiveFlags = 0;
  bool moreVolumes = true;  // no end block has said that this volume is the last
  bool walkEnded = false;   // the end was met, or a failure that ends the walk

  ArchiveFailure failure = ArchiveFailure::none;
  std::string message;    // the failure in words, with the volume file concerned
  std::string nameBuffer;  // archive_volume_name's answer

  // The current member.
  MemberHeader header;  // of its first part
  MemberParts parts;
  MemberPhase phase = MemberPhase::none;
  int partVolume = 0;   // the volume of the part being read
  MemberData data;
  CipherState cipher20;
  Cipher15State cipher15;
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint64_t handedOut = 0;
  bool compressed = false;
  bool older = false;   // of the 1.5 generation (unpack version 13 to 15)
  WindowPiece piece;
  std::size_t pieceOffset = 0;

  // The decoders and their input, made when the first member needs them.
  HeapBlock bitsBlock;
  BitInput* bits = nullptr;
  Unpacker20 unpack20;
  bool unpack20Ready = false;
  SolidChain chain20;
  Unpacker15 unpack15;
  bool unpack15Ready = false;
  SolidChain chain15;

  // Comments: the archive's and the current member's.
  HeapBlock archiveComment, memberComment;
  std::size_t archiveCommentSize = 0, memberCommentSize = 0;
  // The current member's name as valid UTF-8 (its Unicode form, or its code page's).
  char utf8Name[3 * kMaxNameField + 1] = {};
};

// The failure word of the list and the extraction (archive_last_failure): records it, returns 0.
int record_failure(ArchiveFailure failure);

// Records the failure (and its words) on the reader; returns 0 so that failures read
// `return fail(r, ...)`. volume: the file concerned, or empty.
int fail(ArchiveReader& r, ArchiveFailure failure, const std::string& volume = {});

// Opens volume index as the one being read; false (failure recorded) when it cannot be used.
// required: a member's data goes on there, so its absence is a failure, not the end.
enum class NextVolume { opened, none, failed };
NextVolume open_volume(ArchiveReader& r, int index, bool required);

// The member's first part has just been read into r.header: finds its other parts.
void gather_parts(ArchiveReader& r);
// Moves the reading to the member's next part (the volume after partVolume); false (failure
// recorded) when that volume is missing or does not continue the member. part_left: its data's
// size; more_after: another part follows it.
bool next_part(ArchiveReader& r, std::uint64_t& part_left, bool& more_after);

// Leaves the current member: decodes the rest of it when the solid chain needs it, then moves
// to the block after its last part. False when the walk cannot go on.
bool leave_member(ArchiveReader& r);

// Decodes the comment block (or, from a later writer, length and text) found at at, bytes
// long, into text; its length, or 0 when there is none or it cannot be decoded.
std::size_t read_comment(ArchiveReader& r, std::uint64_t at, std::size_t bytes, HeapBlock& text);

// Why the current member cannot be read, or none (before any byte of it is touched).
ArchiveFailure check_member(const ArchiveReader& r);
// Starts reading the current member; false (failure recorded) when it cannot be read.
bool start_member(ArchiveReader& r);
// Decodes what is left of the current member without handing it out (a solid chain's skip).
void drain_member(ArchiveReader& r);
