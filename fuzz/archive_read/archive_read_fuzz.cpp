// Feeds arbitrary bytes to the archive reader as a
// memory archive: lists it, then extracts the first members without a password and with one.
// An extraction that succeeds must hand out exactly the listed size with the listed CRC; either
// way nothing may crash, leak, loop or allocate without bound (the runner sets a malloc limit).
#include <cstdint>
#include <cstdlib>
#include <span>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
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
  return 0;
}
