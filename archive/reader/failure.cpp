// Failures in words: the texts of archive.h, and the reader's own message
// that names the volume file concerned. Also the reader's small answers (its failure, its
// comment, its volumes' names) and the memory figures.
#include "archive/reader/reader.h"

const char* archive_failure_text(ArchiveFailure failure) {
  switch (failure) {
    case ArchiveFailure::none: return "no failure";
    case ArchiveFailure::bad_argument: return "bad argument (name or password too long?)";
    case ArchiveFailure::cannot_open: return "cannot open the archive";
    case ArchiveFailure::not_an_archive: return "not a RAR archive";
    case ArchiveFailure::out_of_memory: return "out of memory";
    case ArchiveFailure::member_not_found: return "no such member";
    case ArchiveFailure::unsupported_format: return "format other than RAR 1.3 to 2.0";
    case ArchiveFailure::too_large: return "sizes too large";
    case ArchiveFailure::truncated: return "archive cut short";
    case ArchiveFailure::corrupt_data: return "corrupt packed data";
    case ArchiveFailure::password_needed: return "encrypted: password needed";
    case ArchiveFailure::crc_mismatch: return "CRC mismatch (damaged, or wrong password)";
    case ArchiveFailure::bad_header: return "damaged block header";
    case ArchiveFailure::missing_volume: return "next volume missing";
    case ArchiveFailure::wrong_volume: return "not the next volume of this set";
    case ArchiveFailure::earlier_volume: return "its data begins in an earlier volume";
  }
  return "unknown";
}

// Records the failure and its text on the reader, adding ": " and the volume's name when one is
// given. It always returns 0, so a caller can return it as its own false result.
int fail(ArchiveReader& r, ArchiveFailure failure, const std::string& volume) {
  r.failure = failure;
  r.message = archive_failure_text(failure);
  if (!volume.empty()) r.message += ": " + volume;
  return 0;
}

// A null reader reports out_of_memory, the same failure archive_extract_member records when
// archive_open returns null.
ArchiveFailure archive_reader_failure(const ArchiveReader* reader) {
  return reader != nullptr ? reader->failure : ArchiveFailure::out_of_memory;
}

// The stored message is used only while a failure is set. Otherwise this returns the fixed "no
// failure" text, so an old message left in the reader is never shown.
const char* archive_reader_message(const ArchiveReader* reader) {
  if (reader == nullptr) return archive_failure_text(ArchiveFailure::out_of_memory);
  return reader->failure == ArchiveFailure::none ? archive_failure_text(ArchiveFailure::none) : reader->message.c_str();
}

// Returns null when there is no reader or the comment is empty, and then sets *size to 0. The size
// pointer may be null.
const char* archive_comment(const ArchiveReader* reader, std::size_t* size) {
  const bool has = reader != nullptr && reader->archiveCommentSize > 0;
  if (size != nullptr) *size = has ? reader->archiveCommentSize : 0;
  return has ? reinterpret_cast<const char*>(reader->archiveComment.data()) : nullptr;
}

// Returns null for in-memory volumes. The pointer refers to nameBuffer, so the next call on the
// same reader overwrites the text it points to.
const char* archive_volume_name(ArchiveReader* reader, int volume) {
  if (reader == nullptr || reader->volumes.in_memory()) return nullptr;
  reader->nameBuffer = reader->volumes.name(volume);
  return reader->nameBuffer.c_str();
}

std::size_t archive_peak_bytes() { return counted_bytes_peak(); }
void archive_reset_peak_bytes() { counted_bytes_reset_peak(); }
