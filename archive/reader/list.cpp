// Listing the members of an archive (see archive.h). The list is built from
// the member headers only; no packed data is read and no window is allocated. Runs on the
// caller's thread.
#include <algorithm>
#include <cstring>
#include <new>

#include "archive/reader/internal.h"

namespace {

std::uint32_t clamp32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
}

// A new list entry for the header; null when memory is short.
ArchiveMember* new_member(const MemberHeader& header) {
  auto* member = new (std::nothrow) ArchiveMember{};
  if (member == nullptr) return nullptr;
  member->name = new (std::nothrow) char[header.nameSize + 1];
  if (member->name == nullptr) {
    delete member;
    return nullptr;
  }
  std::memcpy(member->name, header.name, header.nameSize + 1);
  member->nameSize = header.nameSize;
  member->packedSize = clamp32(header.packedSize);
  member->unpackedSize = clamp32(header.unpackedSize);
  member->hostOs = header.hostOs;
  member->fileCrc = header.fileCrc;
  member->fileTime = header.fileTime;
  member->unpackVersion = header.unpackVersion;
  member->method = header.method;
  member->attributes = header.attributes;
  member->flags = header.flags;
  member->next = nullptr;
  return member;
}

}  // namespace

int archive_list_members(ArchiveSource source, ArchiveMember** first) {
  archive_state.lastFailure = ArchiveFailure::none;
  if (first == nullptr) return fail(ArchiveFailure::bad_argument);
  ArchiveInput input;
  std::uint16_t archive_flags = 0;
  if (!input.open(source) || !read_archive_start(input, &archive_flags)) return 0;
  *first = nullptr;
  ArchiveMember** tail = first;
  int count = 0;
  MemberHeader header;
  while (count < 0x7FFFFFFF && read_next_member(input, header)) {
    ArchiveMember* member = new_member(header);
    if (member == nullptr) {
      fail(ArchiveFailure::out_of_memory);
      break;
    }
    *tail = member;
    tail = &member->next;
    ++count;
    if (!input.seek(header.nextBlock)) break;  // the member's data reaches past the end
  }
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
