// The archive reader's interface: the members of a RAR archive (members
// of format 1.3 to 2.0, stored or compressed, possibly solid and encrypted), listed, and one
// of them extracted into memory.
//
// The game calls it once at start-up (the archive pick): it lists "./tavoro.rar", picks a
// member and extracts it with the program's password. The command-line tool, the tests, the
// fuzz target and the benchmarks call it too. Results follow the program's rule: a count or
// 1 for success, 0 for failure; archive_last_failure() tells why the last operation failed.
//
// Nothing is kept between operations (no window, no open file) except the failure reason and
// the memory figures. Operations run on the calling thread, one at a time (the figures and the
// failure reason are plain process-wide words); the game calls only from its main thread.
// Bytes of the archive are hostile: see the trust models of archive/reader/headers.cpp
// (headers), archive/reader/extract.cpp (sizes) and archive/unpack20/unpack20.cpp (packed data).
//
// The folder's inside, bottom first (archive/layers.txt holds the order): format/ (what reader
// and writer share), unpack/ (what the decoders share), unpack20/ (the 2.0 decoder), this
// interface, reader/ (headers, sources, extraction); the writer is writer.h over writer/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/format/blocks.h"

// An archive lying in memory. Each operation sets position to 0 and moves it as it reads;
// the bytes are never written. Fields in this order, as the game's memory archives have them.
struct MemoryArchive {
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t position;
};

// Where an operation reads the archive: a file path or a MemoryArchive. Either converts to it,
// so callers write archive_list_members("./tavoro.rar", &list) or (&memory_archive, &list).
// The kind is the argument's type (no guessing from the text of a path); a null path or
// archive fails the operation.
struct ArchiveSource {
  ArchiveSource(const char* file_path) : path(file_path) {}
  ArchiveSource(MemoryArchive* memory_archive) : memory(memory_archive) {}
  const char* path = nullptr;
  MemoryArchive* memory = nullptr;
};

// One listed member, in archive order, singly linked. The list and every name belong to the
// caller, who gives them back with archive_free_list.
struct ArchiveMember {
  char* name;                  // the stored name's first bytes, NUL-terminated, at most 259
  std::uint16_t nameSize;      // the stored name length, capped at 259
  std::uint32_t packedSize;    // 0xFFFFFFFF when the member is MEMBER_LARGE
  std::uint32_t unpackedSize;  // likewise
  std::uint8_t hostOs;         // 0 MS-DOS, 1 OS/2, 2 Win32, 3 Unix
  std::uint32_t fileCrc;
  std::uint32_t fileTime;      // MS-DOS date (high word) and time (low word), as stored
  std::uint8_t unpackVersion;  // 13 to 20 can be extracted
  std::uint8_t method;         // kMethodStored, or 0x31 to 0x35: compressed
  std::uint32_t attributes;    // the host's file attributes, as stored
  std::uint16_t flags;         // the header's flags (MEMBER_ENCRYPTED, MEMBER_SOLID, ...)
  ArchiveMember* next;
};

// Why the last operation failed.
enum class ArchiveFailure {
  none,
  bad_argument,        // null source or output, name longer than 259, password longer than 254
  cannot_open,         // the file cannot be opened or measured
  not_an_archive,      // no marker, or no whole main header
  out_of_memory,
  member_not_found,
  unsupported_format,  // unpack version outside 13 to 20, or encryption older than 2.0
  too_large,           // a size of 2 GB or more, or more than its packed data could give
  truncated,           // the member's packed data goes past the end of the archive
  corrupt_data,        // the packed data cannot be decoded (it ran out, or refers to nothing)
  password_needed,     // an encrypted member and no password
  crc_mismatch,        // decoded, but the CRC differs (also: a wrong password)
};

// Caller (the archive pick, the tool, ...): lists the members into a new list. Returns their
// count (0 when there are none or on failure). *first receives the first member, null when
// there are none; when the source cannot be opened or is not an archive, *first is not
// written. A list cut short by a broken header keeps the members before it.
int archive_list_members(ArchiveSource source, ArchiveMember** first);

// Caller, when done with a list: frees every member and its name. Null is allowed.
void archive_free_list(ArchiveMember* first);

// Caller: extracts the first member whose name matches (archive_names_match) into a new
// block, decrypting it with password (null or "" for none). Returns 1 with *data = a block
// of exactly *size bytes (UNP_SIZE; at least one byte is allocated for an empty member),
// allocated with std::malloc: the caller owns it and frees it with std::free (registry_free
// of base/registry.h also accepts it, as it does a loaded file). Returns 0 with *data null
// and *size 0 on any failure. No byte is handed out before the member's CRC has matched.
int archive_extract_member(void** data, int* size, const char* name, ArchiveSource source,
                           const char* password);

// The member-name comparison of extraction: both names cut to 512 characters, "\" and "/"
// taken as one, ASCII letters without case. 1 when they match.
int archive_names_match(const char* a, const char* b);

// Why the last list or extract operation failed (none after a success).
ArchiveFailure archive_last_failure();
const char* archive_failure_text(ArchiveFailure failure);

// Memory figures for the benchmarks and tests: the most bytes the reader held at once (window,
// buffers, tables and the output block) since the last reset.
std::size_t archive_peak_bytes();
void archive_reset_peak_bytes();
