// The list of members (see archive.h), on the streaming reader in its
// headers-only mode: no packed data is read and no window is allocated. Also the process-wide
// failure word of the list and the extraction, and the member-name comparison. Runs on the
// caller's thread.
#include <algorithm>
#include <cstring>
#include <new>

#include "archive/reader/reader.h"

namespace {

// The failure of the last list or extract call: the game and the tool read it after them.
ArchiveFailure last_failure = ArchiveFailure::none;

std::uint32_t clamp32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
}

// A new list entry for the member; null when memory is short.
ArchiveMember* new_member(const ArchiveEntry& entry) {
  auto* member = new (std::nothrow) ArchiveMember{};
  if (member == nullptr) return nullptr;
  const std::size_t length = std::strlen(entry.name);
  member->name = new (std::nothrow) char[length + 1];
  if (member->name == nullptr) {
    delete member;
    return nullptr;
  }
  std::memcpy(member->name, entry.name, length + 1);
  member->nameSize = entry.nameSize;
  member->packedSize = clamp32(entry.packedSize);
  member->unpackedSize = clamp32(entry.unpackedSize);
  member->hostOs = entry.hostOs;
  member->fileCrc = entry.fileCrc;
  member->fileTime = entry.fileTime;
  member->unpackVersion = entry.unpackVersion;
  member->method = entry.method;
  member->attributes = entry.attributes;
  member->flags = entry.flags;
  member->next = nullptr;
  return member;
}

}  // namespace

int record_failure(ArchiveFailure failure) {
  last_failure = failure;
  return 0;
}

ArchiveFailure archive_last_failure() { return last_failure; }

int archive_list_members(ArchiveSource source, ArchiveMember** first) {
  if (first == nullptr) return record_failure(ArchiveFailure::bad_argument);
  ArchiveReader* reader = archive_open(source, nullptr, ARCHIVE_HEADERS_ONLY);
  if (reader == nullptr) return record_failure(ArchiveFailure::out_of_memory);
  last_failure = archive_reader_failure(reader);
  if (last_failure != ArchiveFailure::none) {
    archive_close(reader);
    return 0;
  }
  *first = nullptr;
  ArchiveMember** tail = first;
  int count = 0;
  ArchiveEntry entry;
  while (count < 0x7FFFFFFF && archive_next_member(reader, &entry)) {
    ArchiveMember* member = new_member(entry);
    if (member == nullptr) {
      archive_close(reader);
      record_failure(ArchiveFailure::out_of_memory);
      return count;
    }
    *tail = member;
    tail = &member->next;
    ++count;
  }
  last_failure = archive_reader_failure(reader);
  archive_close(reader);
  return count;
}

void archive_free_list(ArchiveMember* first) {
  while (first != nullptr) {
    ArchiveMember* next = first->next;
    delete[] first->name;
    delete first;
    first = next;
  }
}

int archive_names_match(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  constexpr std::size_t kCompared = 512;
  auto fold = [](unsigned char c) -> unsigned char {
    if (c == '\\' || c == '/') return '_';
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  };
  for (std::size_t i = 0; i < kCompared; ++i) {
    const unsigned char x = fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return 0;
    if (x == '\0') return 1;
  }
  return 1;
}
