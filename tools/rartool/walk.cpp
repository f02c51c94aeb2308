// The walk over an archive's members that list, test and extract share, the
// names asked for, the kinds of entry, the exit codes and the progress line.
#include <chrono>
#include <cstdio>

#include "platform/system.h"
#include "tools/rartool/rartool.h"

// Maps each reader failure to the exit codes of rartool.h; out_of_memory is counted as damage.
int exit_code_for(ArchiveFailure failure) {
  switch (failure) {
    case ArchiveFailure::none: return kExitOk;
    case ArchiveFailure::bad_argument: return kExitUsage;
    case ArchiveFailure::cannot_open:
    case ArchiveFailure::not_an_archive:
    case ArchiveFailure::bad_header:
    case ArchiveFailure::missing_volume:
    case ArchiveFailure::wrong_volume:
    case ArchiveFailure::earlier_volume: return kExitArchive;
    case ArchiveFailure::member_not_found: return kExitMissing;
    case ArchiveFailure::unsupported_format:
    case ArchiveFailure::too_large: return kExitUnsupported;
    case ArchiveFailure::out_of_memory:
    case ArchiveFailure::truncated:
    case ArchiveFailure::corrupt_data:
    case ArchiveFailure::password_needed:
    case ArchiveFailure::crc_mismatch: return kExitDamaged;
  }
  // A value outside the listed cases is treated as damage.
  return kExitDamaged;
}

// >>walking

MemberWalk::MemberWalk(const ToolOptions& walk_options, unsigned open_flags)
    : options(walk_options), found(walk_options.names.size(), false) {
  // Without -p, no password is passed.
  const char* password = options.password ? options.password->c_str() : nullptr;
  archive = archive_open(options.archive.c_str(), password, open_flags);
  // The open failure is printed here once; finish then returns kExitArchive without printing it
  // again.
  isOpen = archive_reader_failure(archive) == ArchiveFailure::none;
  if (!isOpen) std::fprintf(stderr, "rartool: %s: %s\n", options.archive.c_str(), archive_reader_message(archive));
}

MemberWalk::~MemberWalk() { archive_close(archive); }

bool MemberWalk::next(ArchiveEntry& entry) {
  // Members not asked for are skipped inside this loop. Every name is tried, not only up to the
  // first match, so one member can mark several names as found. Each name is compared with both
  // the stored name and the UTF-8 name.
  while (isOpen && archive_next_member(archive, &entry)) {
    bool asked = options.names.empty();
    for (std::size_t i = 0; i < options.names.size(); ++i) {
      const char* wanted = options.names[i].c_str();
      if (archive_names_match(wanted, entry.name) || archive_names_match(wanted, entry.utf8Name)) {
        asked = found[i] = true;
      }
    }
    if (asked) return true;
  }
  return false;
}

int MemberWalk::finish() {
  // When the archive never opened, unmatched names are not reported, since no member was seen.
  if (!isOpen) return kExitArchive;
  int result = kExitOk;
  const ArchiveFailure ended = archive_reader_failure(archive);
  if (ended != ArchiveFailure::none) {
    std::fprintf(stderr, "rartool: %s: %s\n", options.archive.c_str(), archive_reader_message(archive));
    result = exit_code_for(ended);
  }
  // A name is missing only when no member matched it in the whole walk. With a CRC mismatch (3)
  // and one missing name, the result is 5.
  for (std::size_t i = 0; i < options.names.size(); ++i) {
    if (found[i]) continue;
    std::fprintf(stderr, "rartool: %s: no such member\n", options.names[i].c_str());
    result = std::max(result, kExitMissing);
  }
  return result;
}

// >>members

EntryKind entry_kind(const ArchiveEntry& entry) {
  // Host numbers 0 to 2 carry DOS attributes and 3 to 5 Unix modes. The directory flag outranks
  // both.
  const bool dos_host = entry.hostOs <= 2;
  const bool unix_host = entry.hostOs >= 3 && entry.hostOs <= 5;
  const std::uint32_t type = entry.attributes & 0xF000;
  if ((entry.flags & MEMBER_DIRECTORY) == MEMBER_DIRECTORY) return EntryKind::directory;
  // Bit 0x10 marks a folder only for DOS hosts in members older than version 20.
  if (dos_host && entry.unpackVersion < 20 && (entry.attributes & 0x10)) return EntryKind::directory;
  if (!unix_host || type == 0 || type == 0x8000) return EntryKind::file;  // host 3 with DOS attributes: a file
  if (type == 0x4000) return EntryKind::directory;
  // Type 0xA000 is taken as a link only from host 3; from hosts 4 and 5 it is other.
  if (type == 0xA000 && entry.hostOs == 3) return EntryKind::link;
  return EntryKind::other;  // a device or a pipe: never made
}

// >>progress

namespace {
// Uses the steady clock, so changes to the wall clock do not upset the 200 ms pacing.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Whether stderr is a terminal is asked once; when it is not, nothing is ever drawn.
Progress::Progress() : terminal(platform_stream_is_terminal(stderr)) {}

void Progress::add(std::uint64_t more) {
  bytes += more;
  draw(false);
}

void Progress::member_done() {
  ++members;
  draw(false);
}

void Progress::draw(bool now) {
  if (!terminal) return;
  const std::int64_t time = now_ms();
  // At most one redraw per 200 ms unless now is set. Sizes are in units of 2^20 bytes, so
  // 3,145,728 bytes shows as "3.0 MB".
  if (!now && time - lastDraw < 200) return;
  lastDraw = time;
  drawn = true;
  std::fprintf(stderr, "\r%d members, %.1f MB ", members, static_cast<double>(bytes) / (1 << 20));
  std::fflush(stderr);
}

void Progress::clear() {
  if (!drawn) return;
  // Forty spaces blank the line and the cursor returns to its start. drawn goes false, so a later
  // draw paints again.
  std::fprintf(stderr, "\r%40s\r", "");
  drawn = false;
}

void Progress::finish() {
  // The final counts are drawn at once and the line is ended, but only when a progress line was
  // ever shown.
  if (!drawn) return;
  draw(true);
  std::fputc('\n', stderr);
}
