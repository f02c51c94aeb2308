// The volume set (see reader.h): volumes opened by the naming rule from the
// given file's own name (never from a name inside the archive), or memory blocks in order.
//
// Trust model: each volume after the first is hostile like the first, and is checked before it
// is used: it must be an archive, say that it is a volume and not a first one, and not be a
// file already opened under another name (a set that loops); a set has at most kMaxVolumes. A
// member split over volumes goes on only where the next volume starts with its continuation
// (same name, same size). The walk never goes back to an earlier volume.
#include <filesystem>
#include <system_error>

#include "archive/reader/reader.h"

// >>volume set

void VolumeSet::set_source(const ArchiveSource& source) {
  fromFile = source.path != nullptr && !source.isBytes && !source.isVolumes && source.memory == nullptr;
  if (fromFile) path = source.path;
  memoryArchive = source.memory;
  if (source.isBytes) bytes = source.bytes;
  if (source.isVolumes) memoryVolumes = source.volumes;
  if (memoryArchive != nullptr) bytes = {memoryArchive->data, memoryArchive->size};
}

std::string VolumeSet::name(int index) const {
  if (!fromFile) return {};
  if (index == 0) return path;
  return VolumeNames(path, newNaming).after(index);
}

bool VolumeSet::same_as_earlier(int index) const {
  if (!fromFile) {
    for (int i = 0; i < index; ++i) {
      if (memoryVolumes[static_cast<std::size_t>(i)].data() == memoryVolumes[static_cast<std::size_t>(index)].data()) {
        return true;
      }
    }
    return false;
  }
  const std::string here = name(index);
  for (int i = 0; i < index; ++i) {
    std::error_code error;
    if (std::filesystem::equivalent(here, name(i), error)) return true;
  }
  return false;
}

VolumeSet::Opened VolumeSet::open(int index, ArchiveInput& input, ArchiveStart& start) {
  if (index >= kMaxVolumes) return Opened::seen_before;
  if (fromFile) {
    const std::string file = name(index);
    if (file.empty() || !input.open_file(file.c_str())) return Opened::none;
  } else if (memoryVolumes.empty()) {
    if (index > 0) return Opened::none;
    input.open_memory(bytes, memoryArchive);
  } else {
    if (static_cast<std::size_t>(index) >= memoryVolumes.size()) return Opened::none;
    input.open_memory(memoryVolumes[static_cast<std::size_t>(index)]);
  }
  if (!read_archive_start(input, start)) return Opened::not_archive;
  if (index == 0) {
    newNaming = (start.flags & ARCHIVE_NEW_NAMING) != 0;
    return Opened::ok;
  }
  if (!(start.flags & ARCHIVE_VOLUME) || (start.flags & ARCHIVE_FIRST_VOLUME)) return Opened::not_next;
  return same_as_earlier(index) ? Opened::seen_before : Opened::ok;
}

// >>walking volumes

NextVolume open_volume(ArchiveReader& r, int index, bool required) {
  ArchiveStart start;
  switch (r.volumes.open(index, r.input, start)) {
    case VolumeSet::Opened::ok:
      r.volume = index;
      r.moreVolumes = true;
      return NextVolume::opened;
    case VolumeSet::Opened::none:
      if (!required) return NextVolume::none;
      fail(r, ArchiveFailure::missing_volume, r.volumes.name(index));
      return NextVolume::failed;
    default:
      fail(r, ArchiveFailure::wrong_volume, r.volumes.name(index));
      return NextVolume::failed;
  }
}

namespace {

// The first block of a volume just opened must continue the member whose earlier part is
// `earlier`: its continuation, of the same name and size, its data inside the volume.
bool continues(ArchiveInput& input, const MemberHeader& earlier, MemberHeader& part) {
  const Block block = read_next_block(input, part);
  return block.kind == BlockKind::member && (part.flags & MEMBER_SPLIT_BEFORE) &&
         std::string_view(part.name) == std::string_view(earlier.name) && part.unpackedSize == earlier.unpackedSize &&
         part.nextBlock <= input.size();
}

}  // namespace

void gather_parts(ArchiveReader& r) {
  MemberParts& parts = r.parts;
  parts = MemberParts{};
  parts.packedSize = r.header.packedSize;
  parts.fileCrc = r.header.fileCrc;
  parts.lastVolume = r.volume;
  parts.lastEnd = r.header.nextBlock;
  if (!(r.header.flags & MEMBER_SPLIT_AFTER)) return;
  ArchiveInput scratch;
  ArchiveStart start;
  MemberHeader part;
  std::uint16_t flags = r.header.flags;
  for (int index = r.volume + 1; flags & MEMBER_SPLIT_AFTER; ++index) {
    const VolumeSet::Opened opened = r.volumes.open(index, scratch, start);
    if (opened != VolumeSet::Opened::ok || !continues(scratch, r.header, part)) {
      parts.failure = opened == VolumeSet::Opened::none ? ArchiveFailure::missing_volume : ArchiveFailure::wrong_volume;
      parts.failedVolume = r.volumes.name(index);
      return;
    }
    ++parts.count;
    parts.packedSize += part.packedSize;
    parts.fileCrc = part.fileCrc;
    parts.lastVolume = index;
    parts.lastEnd = part.nextBlock;
    flags = part.flags;
  }
}

bool next_part(ArchiveReader& r, std::uint64_t& part_left, bool& more_after) {
  if (open_volume(r, r.partVolume + 1, true) != NextVolume::opened) return false;
  r.partVolume = r.volume;
  MemberHeader part;
  if (!continues(r.input, r.header, part)) return fail(r, ArchiveFailure::wrong_volume, r.volumes.name(r.volume));
  part_left = part.packedSize;
  more_after = (part.flags & MEMBER_SPLIT_AFTER) != 0;
  return true;
}
