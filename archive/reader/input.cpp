// The reader's plumbing: its state record, the source of bytes (a file or
// a MemoryArchive) and the packed-data reader. Reads never pass the end measured at opening; a
// file that shrinks meanwhile gives short reads, which end a list or fail a member. Runs on the
// thread of the operation.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/reader/internal.h"
#include "base/load_file.h"

// The one process-wide record the reader's files share; each operation overwrites its failure
// field.
ArchiveState archive_state;

// Returns 0 so that a bool-returning caller can write `return fail(...)` and yield false.
int fail(ArchiveFailure failure) {
  archive_state.lastFailure = failure;
  return 0;
}

ArchiveFailure archive_last_failure() { return archive_state.lastFailure; }
std::size_t archive_peak_bytes() { return counted_bytes_peak(); }
void archive_reset_peak_bytes() { counted_bytes_reset_peak(); }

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
  }
  return "unknown";
}

// >>input

bool ArchiveInput::open(ArchiveSource source) {
  if (source.memory != nullptr) {
    memory = source.memory;
    // A null block is accepted only with size 0, giving an empty input whose reads all return 0.
    if (memory->data == nullptr && memory->size > 0) return fail(ArchiveFailure::bad_argument);
    // Reading restarts at byte 0, and the block's own position field is kept in step with the
    // cursor.
    memory->position = 0;
    total = memory->size;
    return true;
  }
  if (source.path == nullptr) return fail(ArchiveFailure::bad_argument);
  file.reset(std::fopen(source.path, "rb"));
  if (!file) return fail(ArchiveFailure::cannot_open);
  // A negative length is taken as a failure to measure, so the file is refused.
  const long length = file_length(file.get());
  if (length < 0) return fail(ArchiveFailure::cannot_open);
  total = static_cast<std::uint64_t>(length);
  return true;
}

bool ArchiveInput::seek(std::uint64_t position) {
  // Seeking to exactly total is allowed; reads from there return 0.
  if (position > total) return false;
  // The cursor is moved only after the file seek succeeds, so a failed seek leaves the position as
  // it was.
  if (file && std::fseek(file.get(), static_cast<long>(position), SEEK_SET) != 0) return false;
  cursor = position;
  if (memory != nullptr) memory->position = static_cast<std::uint32_t>(cursor);
  return true;
}

std::size_t ArchiveInput::read(std::span<std::uint8_t> out) {
  // This is clamped to the bytes left before the end measured at opening. For example, with total
  // 100, cursor 90 and 32 bytes asked, wanted is 10.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), total - cursor));
  if (wanted == 0) return 0;
  std::size_t got = wanted;
  if (memory != nullptr) {
    std::memcpy(out.data(), memory->data + cursor, wanted);
  } else {
    // fread may return fewer bytes than asked, and the cursor advances only by the count actually
    // got.
    got = std::fread(out.data(), 1, wanted, file.get());
  }
  cursor += got;
  if (memory != nullptr) memory->position = static_cast<std::uint32_t>(cursor);
  return got;
}

// >>packed data

std::size_t PackedData::read(std::span<std::uint8_t> out) {
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left));
  const std::size_t got = source->read(out.first(wanted));
  // For example, with left 40, 16 asked and 10 got, left drops to 0 and every later read returns
  // 0.
  left = got == wanted ? left - got : 0;  // a short read: the archive ends here
  // Only the bytes actually read are decrypted.
  if (cipher != nullptr) crypt_decrypt_bytes(*cipher, out.first(got));
  return got;
}
