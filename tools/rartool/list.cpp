// The list and test commands, and what the commands share about
// members and failures.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "tools/rartool/rartool.h"

namespace {

const char* method_name(std::uint8_t method) {
  static const char* const kNames[] = {"store", "fastest", "fast", "normal", "good", "best"};
  return method >= 0x30 && method <= 0x35 ? kNames[method - 0x30] : "?";
}

// "YYYY-MM-DD HH:MM" from an MS-DOS date and time.
std::string dos_time_text(std::uint32_t stamp) {
  const std::uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63);
  return text;
}

std::string ratio_text(const ArchiveMember& m) {
  if (m.unpackedSize == 0) return "-";
  return std::to_string(static_cast<unsigned>(100.0 * m.packedSize / m.unpackedSize + 0.5)) + "%";
}

}  // namespace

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
  return kExitDamaged;
}

std::optional<std::vector<ListedMember>> read_member_list(const std::string& archive) {
  ArchiveMember* first = nullptr;
  archive_list_members(archive.c_str(), &first);
  const ArchiveFailure failure = archive_last_failure();
  std::vector<ListedMember> members;
  for (const ArchiveMember* m = first; m != nullptr; m = m->next) members.push_back({m->name, *m});
  archive_free_list(first);
  if (failure == ArchiveFailure::cannot_open || failure == ArchiveFailure::not_an_archive) {
    std::fprintf(stderr, "rartool: %s: %s\n", archive.c_str(), archive_failure_text(failure));
    return std::nullopt;
  }
  return members;
}

bool is_directory_member(const ArchiveMember& m) { return (m.flags & MEMBER_DIRECTORY) == MEMBER_DIRECTORY; }
bool is_link_member(const ArchiveMember& m) { return m.hostOs == 3 && (m.attributes & 0xF000) == 0xA000; }

bool is_selected(const ToolOptions& options, const char* name) {
  if (options.names.empty()) return true;
  for (const std::string& wanted : options.names) {
    if (archive_names_match(wanted.c_str(), name)) return true;
  }
  return false;
}

int report_missing(const ToolOptions& options, const std::vector<ListedMember>& members) {
  int result = kExitOk;
  for (const std::string& wanted : options.names) {
    bool found = false;
    for (const ListedMember& member : members) {
      found = found || archive_names_match(wanted.c_str(), member.name.c_str());
    }
    if (found) continue;
    std::fprintf(stderr, "rartool: %s: no such member\n", wanted.c_str());
    result = kExitMissing;
  }
  return result;
}

int run_list(const ToolOptions& options) {
  const auto members = read_member_list(options.archive);
  if (!members) return kExitArchive;
  std::printf("%10s %10s %5s %-16s %-8s %-7s %-3s %-3s %-5s %s\n", "Size", "Packed", "Ratio", "Date", "CRC32", "Method",
              "Ver", "Enc", "Solid", "Name");
  std::uint64_t total = 0, packed = 0;
  for (const ListedMember& member : *members) {
    const ArchiveMember& m = member.fields;
    std::printf("%10" PRIu32 " %10" PRIu32 " %5s %-16s %08" PRIx32 " %-7s %u.%u %-3s %-5s %s%s\n", m.unpackedSize,
                m.packedSize, ratio_text(m).c_str(), dos_time_text(m.fileTime).c_str(), m.fileCrc,
                method_name(m.method), m.unpackVersion / 10u, m.unpackVersion % 10u,
                (m.flags & MEMBER_ENCRYPTED) ? "yes" : "no",
                (m.flags & MEMBER_SOLID) ? "yes" : "no", member.name.c_str(), is_directory_member(m) ? "\\" : "");
    total += m.unpackedSize;
    packed += m.packedSize;
  }
  std::printf("%zu members, %" PRIu64 " bytes, %" PRIu64 " packed\n", members->size(), total, packed);
  return kExitOk;
}

int run_test(const ToolOptions& options) {
  const auto members = read_member_list(options.archive);
  if (!members) return kExitArchive;
  int result = report_missing(options, *members);
  const char* password = options.password ? options.password->c_str() : nullptr;
  for (const ListedMember& member : *members) {
    if (!is_selected(options, member.name.c_str())) continue;
    if (is_directory_member(member.fields)) continue;
    void* data = nullptr;
    int size = 0;
    if (archive_extract_member(&data, &size, member.name.c_str(), options.archive.c_str(), password)) {
      std::printf("OK      %s\n", member.name.c_str());
      std::free(data);
      continue;
    }
    const ArchiveFailure failure = archive_last_failure();
    std::printf("FAILED  %s: %s\n", member.name.c_str(), archive_failure_text(failure));
    result = std::max(result, exit_code_for(failure));
  }
  return result;
}
