// The list command: the archive's comment, then one line per member (sizes,
// ratio, date, CRC, method, version, encrypted and solid marks, the volume it starts in, its
// name) with its comment under it, and the totals. Reads headers only.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "archive/format/names.h"
#include "tools/rartool/rartool.h"

namespace {

constexpr std::uint8_t kHostDos = 0;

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

std::string ratio_text(const ArchiveEntry& m) {
  if (m.unpackedSize == 0) return "-";
  return std::to_string(static_cast<unsigned>(100.0 * static_cast<double>(m.packedSize) / static_cast<double>(m.unpackedSize) + 0.5)) + "%";
}

// A comment's text, read in the DOS code page as archivers of the time wrote it and printed as
// UTF-8: each line after indent, CR LF and CR as line ends, other control characters as "?",
// and a last line end whatever the text had.
void print_comment(const char* text, std::size_t size, const char* indent) {
  std::vector<char> utf8(3 * size + 1);
  const std::size_t length =
      member_name_utf8(std::span(reinterpret_cast<const std::uint8_t*>(text), size), 0, kHostDos, utf8);
  std::fputs(indent, stdout);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\r' && i + 1 < length && utf8[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      std::fputc('\n', stdout);
      if (i + 1 < length) std::fputs(indent, stdout);
      continue;
    }
    std::fputc(c == '\t' || c >= 0x20 ? c : '?', stdout);
  }
  if (length == 0 || (utf8[length - 1] != '\n' && utf8[length - 1] != '\r')) std::fputc('\n', stdout);
}

}  // namespace

int run_list(const ToolOptions& options) {
  MemberWalk walk(options, ARCHIVE_HEADERS_ONLY);
  if (!walk.opened()) return walk.finish();
  std::size_t comment_size = 0;
  if (const char* comment = archive_comment(walk.reader(), &comment_size)) {
    std::printf("Comment:\n");
    print_comment(comment, comment_size, "  ");
  }
  std::printf("%10s %10s %5s %-16s %-8s %-7s %-3s %-3s %-5s %-3s %s\n", "Size", "Packed", "Ratio", "Date", "CRC32",
              "Method", "Ver", "Enc", "Solid", "Vol", "Name");
  std::uint64_t total = 0, packed = 0;
  std::size_t count = 0;
  ArchiveEntry m;
  while (walk.next(m)) {
    const bool folder = entry_kind(m) == EntryKind::directory;
    std::printf("%10" PRIu64 " %10" PRIu64 " %5s %-16s %08" PRIx32 " %-7s %u.%u %-3s %-5s %3d %s%s\n", m.unpackedSize,
                m.packedSize, ratio_text(m).c_str(), dos_time_text(m.fileTime).c_str(), m.fileCrc,
                method_name(m.method), m.unpackVersion / 10u, m.unpackVersion % 10u,
                (m.flags & MEMBER_ENCRYPTED) ? "yes" : "no", (m.flags & MEMBER_SOLID) ? "yes" : "no", m.volume + 1,
                m.utf8Name, folder ? "\\" : "");
    if (m.comment != nullptr) print_comment(m.comment, m.commentSize, "    | ");
    total += m.unpackedSize;
    packed += m.packedSize;
    ++count;
  }
  std::printf("%zu members, %" PRIu64 " bytes, %" PRIu64 " packed\n", count, total, packed);
  return walk.finish();
}
