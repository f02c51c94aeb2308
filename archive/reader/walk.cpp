// Opening an archive and stepping through its members (see archive.h):
// blocks of each volume in turn, a member's parts found before it is reported, and members left
// behind skipped (decoded, when their solid chain needs them).
#include <algorithm>
#include <cstring>
#include <new>

#include "archive/format/names.h"
#include "archive/reader/reader.h"

namespace {

// Byte and volume-list sources pass as given. A memory archive is refused only when it claims a
// size with no data, and any other source needs a path.
bool is_bad_source(const ArchiveSource& source) {
  if (source.isBytes || source.isVolumes) return false;
  if (source.memory != nullptr) return source.memory->data == nullptr && source.memory->size > 0;
  return source.path == nullptr;
}

// The password is copied without a terminator and its length is kept beside it. The source must be
// set before volume 0 opens, since the open takes its kind and name from it.
bool opens(ArchiveReader& r, const ArchiveSource& source, const char* password) {
  if (is_bad_source(source)) return fail(r, ArchiveFailure::bad_argument);
  const std::size_t length = password != nullptr ? std::strlen(password) : 0;
  if (length > kMaxArchivePassword) return fail(r, ArchiveFailure::bad_argument);
  if (length > 0) std::memcpy(r.password, password, length);
  r.passwordLength = length;
  r.volumes.set_source(source);
  ArchiveStart start;
  switch (r.volumes.open(0, r.input, start)) {
    case VolumeSet::Opened::ok: break;
    case VolumeSet::Opened::none: return fail(r, ArchiveFailure::cannot_open, r.volumes.name(0));
    default: return fail(r, ArchiveFailure::not_an_archive, r.volumes.name(0));
  }
  r.archiveFlags = start.flags;
  // Reading the archive comment moves the input, so the start of the first block is kept here and
  // sought again afterwards.
  const std::uint64_t first_block = r.input.position();
  if (start.commentBytes > 0) r.archiveCommentSize = read_comment(r, start.commentAt, start.commentBytes, r.archiveComment);
  return r.input.seek(first_block);
}

// The entry's name and comment point into the reader's header and buffers, which the next step
// overwrites. Size and CRC come from the gathered parts: a split member reports its total packed
// size and the CRC of its last part.
void fill_entry(ArchiveReader& r, ArchiveEntry& entry) {
  const MemberHeader& h = r.header;
  entry.name = h.name;
  entry.nameSize = h.nameSize;
  member_name_utf8(std::span(h.nameField, h.nameFieldSize), h.flags, h.hostOs, r.utf8Name);
  entry.utf8Name = r.utf8Name;
  entry.nameField = std::span<const std::uint8_t>(h.nameField, h.nameFieldSize);
  entry.packedSize = r.parts.packedSize;
  entry.unpackedSize = h.unpackedSize;
  entry.hostOs = h.hostOs;
  entry.fileCrc = r.parts.fileCrc;
  entry.fileTime = h.fileTime;
  entry.unpackVersion = h.unpackVersion;
  entry.method = h.method;
  entry.attributes = h.attributes;
  entry.flags = h.flags;
  entry.volume = r.volume;
  entry.parts = r.parts.count;
  entry.comment = r.memberCommentSize > 0 ? reinterpret_cast<const char*>(r.memberComment.data()) : nullptr;
  entry.commentSize = r.memberCommentSize;
}

// The next member header of the set, going on into the next volume at the end of one. False at
// the end, or when the walk cannot go on (failure recorded).
bool find_member(ArchiveReader& r) {
  for (;;) {
    const Block block = read_next_block(r.input, r.header);
    switch (block.kind) {
      case BlockKind::member: return true;
      case BlockKind::comment:
        // A comment block is read only on the first volume, and only when the main header gave no
        // comment. The position after the block is kept because reading the comment moves the
        // input.
        if (r.archiveCommentSize == 0 && r.volume == 0) {
          const std::uint64_t next = r.input.position();
          r.archiveCommentSize = read_comment(r, block.start, block.size, r.archiveComment);
          if (!r.input.seek(next)) return fail(r, ArchiveFailure::bad_header);
        }
        continue;
      case BlockKind::broken: return fail(r, ArchiveFailure::bad_header, r.volumes.name(r.volume));
      case BlockKind::volume_end: r.moreVolumes = (block.flags & END_NEXT_VOLUME) != 0; break;
      case BlockKind::none: break;
    }
    if (!(r.archiveFlags & ARCHIVE_VOLUME) || !r.moreVolumes) return false;
    // The next volume is not required here: when none exists the walk just ends, while one that
    // fails the checks records a failure.
    if (open_volume(r, r.volume + 1, false) != NextVolume::opened) return false;
  }
}

}  // namespace

ArchiveReader* archive_open(ArchiveSource source, const char* password, unsigned open_flags) {
  HeapBlock block;
  if (!block.allocate(sizeof(ArchiveReader))) return nullptr;
  // The reader lives in the counted block, so its bytes stay in the memory figures until
  // archive_close frees them with the same size.
  auto* reader = new (block.release_counted()) ArchiveReader{};
  reader->openFlags = open_flags;
  // A failed open still returns the reader, with its failure recorded and its walk ended, so
  // archive_next_member gives 0.
  if (!opens(*reader, source, password)) reader->walkEnded = true;
  return reader;
}

void archive_close(ArchiveReader* reader) {
  if (reader == nullptr) return;
  std::memset(reader->password, 0, sizeof reader->password);
  reader->~ArchiveReader();
  HeapBlock::free_counted(reader, sizeof(ArchiveReader));
}

bool leave_member(ArchiveReader& r) {
  if (r.phase == MemberPhase::none) return true;
  const bool in_chain = (r.archiveFlags & ARCHIVE_SOLID) && r.header.method != kMethodStored && r.header.unpackedSize > 0;
  // A solid chain needs every compressed member decoded in order, so an unfinished member is
  // drained here unless only headers are wanted.
  if (in_chain && r.phase != MemberPhase::finished && !(r.openFlags & ARCHIVE_HEADERS_ONLY)) drain_member(r);
  r.phase = MemberPhase::none;
  r.memberCommentSize = 0;
  // A missing or wrong later volume, found by gather_parts, fails the walk only now, when the walk
  // must go past the member.
  if (r.parts.failure != ArchiveFailure::none) return fail(r, r.parts.failure, r.parts.failedVolume);
  // Whether or not the member's data was read, the walk goes on after its last part, so that
  // part's volume is reopened when the input is on another.
  if (r.volume != r.parts.lastVolume && open_volume(r, r.parts.lastVolume, true) != NextVolume::opened) return false;
  if (!r.input.seek(r.parts.lastEnd)) return fail(r, ArchiveFailure::truncated, r.volumes.name(r.volume));
  return true;
}

int archive_next_member(ArchiveReader* reader, ArchiveEntry* entry) {
  if (reader == nullptr || entry == nullptr) return 0;
  ArchiveReader& r = *reader;
  if (r.walkEnded) return 0;
  r.failure = ArchiveFailure::none;
  r.message.clear();
  if (!leave_member(r) || !find_member(r)) {
    r.walkEnded = true;
    return 0;
  }
  gather_parts(r);
  r.phase = MemberPhase::stepped;
  if (r.header.commentBytes > 0) {
    r.memberCommentSize = read_comment(r, r.header.commentAt, r.header.commentBytes, r.memberComment);
    r.input.seek(r.header.dataStart);
  }
  fill_entry(r, *entry);
  return 1;
}
