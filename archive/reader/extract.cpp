// Extracting one member into memory (see archive.h), on the streaming
// reader: the members before the wanted one are stepped over (the reader decodes those its
// solid chain needs), and the wanted one is read into a counted block that grows with the
// bytes really decoded, so a header that only claims a large size costs nothing. Its size must
// fit the caller's int. The block goes to the caller only when the CRC has matched. Runs on the
// caller's thread; the reader lives for the one call.
#include <algorithm>
#include <cstring>

#include "archive/reader/reader.h"

namespace {

constexpr std::uint64_t kMaxMemberSize = 0x7FFFFFFF;  // sizes are int for the caller
constexpr std::size_t kFirstBlock = std::size_t{1} << 20;

// Reads the current member whole into block; false with the reader's failure.
bool read_whole(ArchiveReader* reader, const ArchiveEntry& entry, HeapBlock& block, std::size_t& size) {
  const auto expected = static_cast<std::size_t>(entry.unpackedSize);
  if (!block.allocate(std::min(expected, std::max<std::size_t>(kFirstBlock, 8 * entry.packedSize)))) return false;
  size = 0;
  std::size_t got = 0;
  do {  // once at least: an empty member's verdict comes from a read of nothing
    if (size == block.size() && size < expected && !block.resize(std::min(expected, 2 * block.size()))) return false;
    got = archive_read(reader, std::span(block.data() + size, block.size() - size));
    size += got;
  } while (got > 0 && size < expected);
  return archive_reader_failure(reader) == ArchiveFailure::none && size == expected;
}

// The walk's end means the name is not there, unless a volume or memory failed it.
ArchiveFailure not_found(ArchiveFailure walk) {
  const bool header_end = walk == ArchiveFailure::none || walk == ArchiveFailure::bad_header ||
                          walk == ArchiveFailure::truncated;
  return header_end ? ArchiveFailure::member_not_found : walk;
}

ArchiveFailure extract(ArchiveReader* reader, const char* name, HeapBlock& block, std::size_t& size) {
  ArchiveEntry entry;
  while (archive_next_member(reader, &entry)) {
    if (!archive_names_match(entry.name, name)) continue;
    // Refused before any block is allocated.
    if (const ArchiveFailure why = check_member(*reader); why != ArchiveFailure::none) return why;
    if (entry.unpackedSize > kMaxMemberSize) return ArchiveFailure::too_large;
    if (read_whole(reader, entry, block, size)) return ArchiveFailure::none;
    const ArchiveFailure failure = archive_reader_failure(reader);
    return failure == ArchiveFailure::none ? ArchiveFailure::out_of_memory : failure;
  }
  return not_found(archive_reader_failure(reader));
}

}  // namespace

int archive_extract_member(void** data, int* size, const char* name, ArchiveSource source, const char* password) {
  if (data == nullptr || size == nullptr) return record_failure(ArchiveFailure::bad_argument);
  *data = nullptr;
  *size = 0;
  if (name == nullptr || std::strlen(name) > kMaxMemberName) return record_failure(ArchiveFailure::bad_argument);
  ArchiveReader* reader = archive_open(source, password);
  if (reader == nullptr) return record_failure(ArchiveFailure::out_of_memory);
  ArchiveFailure failure = archive_reader_failure(reader);
  HeapBlock block;
  std::size_t extracted = 0;
  if (failure == ArchiveFailure::none) failure = extract(reader, name, block, extracted);
  archive_close(reader);
  if (failure != ArchiveFailure::none) return record_failure(failure);
  record_failure(ArchiveFailure::none);
  *size = static_cast<int>(extracted);
  *data = block.release();
  return 1;
}
