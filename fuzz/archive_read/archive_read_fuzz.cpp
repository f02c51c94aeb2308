// Feeds arbitrary bytes to the archive reader. First as one memory archive:
// listed, then the first members extracted without a password and with one. Then through the
// streaming reader as a volume set: the bytes cut before every marker after the first (so
// volumes glued one after another come apart again), each member read to its end in small
// pieces. A member that succeeds must hand out exactly its listed size with its listed CRC;
// either way nothing may crash, leak, loop or allocate without bound (the runner sets a malloc
// limit).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "archive/archive.h"
#include "archive/format/crc32.h"

namespace {

constexpr int kMembersTried = 6;

// Extracts the member by its name; a success must hand out what the first member of that
// name lists: its size, and bytes of its CRC.
void try_extract(const ArchiveMember* first, const ArchiveMember& member, MemoryArchive& memory, const char* password) {
  void* data = nullptr;
  int size = -1;
  if (!archive_extract_member(&data, &size, member.name, &memory, password)) {
    if (data != nullptr || size != 0) std::abort();
    return;
  }
  const ArchiveMember* named = first;
  while (!archive_names_match(named->name, member.name)) named = named->next;
  const std::span<const std::uint8_t> bytes{static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
  if (static_cast<std::uint32_t>(size) != named->unpackedSize || crc32_of(bytes) != named->fileCrc) std::abort();
  std::free(data);
}

void list_and_extract(const std::uint8_t* data, std::size_t size) {
  MemoryArchive memory{data, static_cast<std::uint32_t>(size), 0};
  ArchiveMember* first = nullptr;
  const int count = archive_list_members(&memory, &first);
  int tried = 0;
  for (ArchiveMember* m = first; m != nullptr && tried < kMembersTried; m = m->next, ++tried) {
    try_extract(first, *m, memory, nullptr);
    try_extract(first, *m, memory, "m271k");
  }
  int listed = 0;
  for (ArchiveMember* m = first; m != nullptr; m = m->next) ++listed;
  if (listed != count) std::abort();
  archive_free_list(first);
}

// The bytes as volumes: a new one starts at every marker after the first byte.
std::vector<std::span<const std::uint8_t>> as_volumes(std::span<const std::uint8_t> bytes) {
  std::vector<std::span<const std::uint8_t>> volumes;
  std::size_t start = 0;
  for (std::size_t at = 1; at + sizeof kMarker <= bytes.size(); ++at) {
    if (!std::equal(std::begin(kMarker), std::end(kMarker), bytes.begin() + static_cast<std::ptrdiff_t>(at))) continue;
    volumes.push_back(bytes.subspan(start, at - start));
    start = at;
  }
  volumes.push_back(bytes.subspan(start));
  return volumes;
}

void stream(std::span<const std::uint8_t> bytes) {
  const auto volumes = as_volumes(bytes);
  ArchiveReader* reader = archive_open(ArchiveVolumes(volumes), "m271k");
  std::uint8_t buffer[777];
  ArchiveEntry entry;
  for (int member = 0; member < 2 * kMembersTried && archive_next_member(reader, &entry); ++member) {
    if (member % 3 == 2) continue;  // stepped over: a solid chain decodes it anyway
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint64_t total = 0;
    while (const std::size_t got = archive_read(reader, buffer)) {
      crc = crc32_add_bytes(crc, std::span(buffer, got));
      total += got;
    }
    const bool whole = total == entry.unpackedSize && ~crc == entry.fileCrc;
    if (archive_reader_failure(reader) == ArchiveFailure::none && !whole) std::abort();
  }
  archive_close(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  list_and_extract(data, size);
  stream(std::span(data, size));
  return 0;
}
