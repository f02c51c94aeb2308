// The archive reader's interface: RAR archives whose members are of format
// 1.3 to 2.0 (stored or compressed, possibly solid, encrypted or split over volumes).
//
// Two ways in. The streaming reader opens an archive (a file, bytes in memory, or a volume
// set), steps through its members in order and hands out the current member's bytes piece by
// piece into the caller's buffer, with the CRC verdict at the member's end; its memory is the
// decoder's window and a few small buffers, whatever the members' sizes. Over it, the list of
// members and the extraction of one member into memory, which the game calls once at start-up
// (the archive pick: it lists "./tavoro.rar", picks a member and extracts it with the
// program's password). The command-line tool, the tests, the fuzz target and the benchmarks
// call both. Results follow the program's rule: a count or 1 for success, 0 for failure.
//
// A reader belongs to the thread that opened it; readers share nothing but the memory figures
// (atomic). The list and the extraction keep nothing between calls but the failure reason of
// the last one, a plain process-wide word (the game calls them only from its main thread).
// Bytes of the archive are hostile: see the trust models of archive/reader/headers.cpp
// (headers), archive/reader/member.cpp and volumes.cpp (sizes, volumes), and
// archive/unpack15/unpack15.h and archive/unpack20/unpack20.cpp (packed data).
//
// The folder's inside, bottom first (archive/layers.txt holds the order): format/ (what reader
// and writer share, and the 1.5 cipher and the names), unpack/ (what the decoders share),
// unpack15/ and unpack20/ (the decoders of the two generations), this interface, reader/
// (headers, volumes, the streaming reader, list and extraction); the writer is writer.h over
// writer/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/format/blocks.h"

// >>sources

// An archive lying in memory. Each operation sets position to 0 and moves it as it reads;
// the bytes are never written. Fields in this order, as the game's memory archives have them.
struct MemoryArchive {
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t position;
};

// The volumes of a set lying in memory, first volume first.
using ArchiveVolumes = std::span<const std::span<const std::uint8_t>>;

// Where an operation reads the archive: a file path (the first volume, when the file is one of
// a volume set: the others are found by their names), a MemoryArchive, bytes in memory, or the
// volumes of a set in memory. Each converts to it, so callers write
// archive_list_members("./tavoro.rar", &list) or (&memory_archive, &list). The kind is the
// argument's type (no guessing from the text of a path); a null path or archive fails.
struct ArchiveSource {
  ArchiveSource(const char* file_path) : path(file_path) {}
  ArchiveSource(MemoryArchive* memory_archive) : memory(memory_archive) {}
  ArchiveSource(std::span<const std::uint8_t> archive_bytes) : bytes(archive_bytes), isBytes(true) {}
  ArchiveSource(ArchiveVolumes memory_volumes) : volumes(memory_volumes), isVolumes(true) {}
  const char* path = nullptr;
  MemoryArchive* memory = nullptr;
  std::span<const std::uint8_t> bytes;
  ArchiveVolumes volumes;
  bool isBytes = false;
  bool isVolumes = false;
};

// >>failures

// Why an operation failed.
enum class ArchiveFailure {
  none,
  bad_argument,        // null source or output, name longer than 259, password longer than 254
  cannot_open,         // the file cannot be opened or measured
  not_an_archive,      // no marker, or no whole main header
  out_of_memory,
  member_not_found,
  unsupported_format,  // unpack version outside 13 to 20, or encryption older than 2.0
  too_large,           // more than its packed data could give (or, into memory, 2 GB or more)
  truncated,           // the member's packed data goes past the end of its volume
  corrupt_data,        // the packed data cannot be decoded (it ran out, or refers to nothing)
  password_needed,     // an encrypted member and no password
  crc_mismatch,        // decoded, but the CRC differs (also: a wrong password)
  bad_header,          // a block header contradicts itself or reaches past the end: the walk ends
  missing_volume,      // the next volume of the set is not there
  wrong_volume,        // the file in the next volume's place is not it (not a volume of the
                       // set, a volume seen before, or not the continuation of the member)
  earlier_volume,      // the member's data begins in a volume before the first one opened
};

const char* archive_failure_text(ArchiveFailure failure);

// >>the streaming reader

struct ArchiveReader;  // the reader's state: archive/reader/reader.h

// One member as the streaming reader steps onto it. Pointers stay valid until the next step.
struct ArchiveEntry {
  const char* name;               // the stored 8-bit name, NUL-terminated, at most 259 bytes
  std::uint16_t nameSize;         // the stored name length, capped at 259
  std::span<const std::uint8_t> nameField;  // the whole stored name field (a Unicode form after a zero)
  const char* utf8Name;           // the name as valid UTF-8, for files and lists: its Unicode form
                                  // where the header has one, else its code page's (437 from DOS
                                  // and Windows hosts); "\" still separates folders
  std::uint64_t packedSize;       // of all its parts together
  std::uint64_t unpackedSize;
  std::uint8_t hostOs;            // 0 MS-DOS, 1 OS/2, 2 Win32, 3 Unix, 4 Mac, 5 BeOS
  std::uint32_t fileCrc;          // of the whole member (a split member's last part has it)
  std::uint32_t fileTime;         // MS-DOS date (high word) and time (low word), local time
  std::uint8_t unpackVersion;     // 13 to 20 can be extracted
  std::uint8_t method;            // kMethodStored, or 0x31 to 0x35: compressed
  std::uint32_t attributes;       // the host's file attributes, as stored
  std::uint16_t flags;            // its first part's header flags (MEMBER_ENCRYPTED, ...)
  int volume;                     // the volume its data starts in: 0 for the first
  int parts;                      // how many volumes its data spans (1 unless split)
  const char* comment;            // its comment's text (NUL-terminated), or null
  std::size_t commentSize;
};

// Open flags.
inline constexpr unsigned ARCHIVE_HEADERS_ONLY = 1;  // no member will be read: skips never decode

// Caller (the tool, the list and the extraction): opens the archive and reads its start. The
// password (null or "" for none, at most 254 characters) is used for encrypted members. Null
// only when memory for the reader is short; otherwise check archive_reader_failure: a source
// that cannot be opened or is no archive gives a reader that has failed, on which every other
// call does nothing. Close it in any case.
ArchiveReader* archive_open(ArchiveSource source, const char* password, unsigned open_flags = 0);
void archive_close(ArchiveReader* reader);

// Steps onto the next member (the first, the first time): 1 with *entry filled in, 0 at the end
// of the archive or when the walk cannot go on (archive_reader_failure says which: none at a
// clean end). A member left before all its bytes were read is skipped: its data is passed
// over, or, in a solid archive, decoded without handing out its bytes, as the members after it
// need its decoder state. A member's failure (a bad CRC, a wrong password) does not end the walk.
int archive_next_member(ArchiveReader* reader, ArchiveEntry* entry);

// Reads the current member's next bytes into buffer: how many (at most buffer.size()). 0 when
// all have been read or the member fails: archive_reader_failure is none once the member's
// bytes all came and their CRC matched, else says why not. Bytes handed out before the end are
// not yet checked: keep them apart until the verdict. Nothing is allocated per call.
std::size_t archive_read(ArchiveReader* reader, std::span<std::uint8_t> buffer);

// The failure of the last call on the reader (none after a success), and the same in words,
// naming the volume file concerned where there is one. The text lives in the reader.
ArchiveFailure archive_reader_failure(const ArchiveReader* reader);
const char* archive_reader_message(const ArchiveReader* reader);

// The archive's comment text (NUL-terminated) or null; *size its length. Lives in the reader.
const char* archive_comment(const ArchiveReader* reader, std::size_t* size);
// The file name of a volume of the set (entry.volume), or null for volumes in memory. Lives in
// the reader until the next call of this function.
const char* archive_volume_name(ArchiveReader* reader, int volume);

// >>the list and one member in memory

// One listed member, in archive order, singly linked. The list and every name belong to the
// caller, who gives them back with archive_free_list.
struct ArchiveMember {
  char* name;                  // the stored name's first bytes, NUL-terminated, at most 259
  std::uint16_t nameSize;      // the stored name length, capped at 259
  std::uint32_t packedSize;    // all its parts; 0xFFFFFFFF when larger (MEMBER_LARGE, or split)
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

// Caller (the archive pick, the tool, ...): lists the members into a new list. Returns their
// count (0 when there are none or on failure). *first receives the first member, null when
// there are none; when the source cannot be opened or is not an archive, *first is not
// written. A list cut short by a broken header or a missing volume keeps the members before it.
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

// The member-name comparison of extraction: both names cut to 512 characters, "\", "/" and "_"
// taken as one (each becomes "_"), ASCII letters without case. 1 when they match.
int archive_names_match(const char* a, const char* b);

// Why the last list or extract operation failed (none after a success).
ArchiveFailure archive_last_failure();

// >>memory

// Memory figures for the benchmarks and tests: the most bytes the readers held at once
// (windows, buffers, tables and the output block) since the last reset.
std::size_t archive_peak_bytes();
void archive_reset_peak_bytes();
