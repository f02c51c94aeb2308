// The test and extract commands, one walk each over the archive, and the
// safe placing of member names. Nothing is written outside the output folder: names lose
// drives, "." and ".." parts, folders on the way must not be symbolic links, and existing
// files are replaced only with --overwrite. A member's bytes go to a temporary file beside
// their place, which takes the member's name only once the CRC has matched (output.cpp).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>
#include <vector>

#include "tools/rartool/output.h"
#include "tools/rartool/rartool.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// Reads the current member to its end without keeping it; its failure.
ArchiveFailure read_through(ArchiveReader* reader, std::vector<std::uint8_t>& buffer, Progress& progress) {
  while (const std::size_t got = archive_read(reader, buffer)) progress.add(got);
  return archive_reader_failure(reader);
}

// Says where a name was changed to stay inside the folder.
void note_renamed(const ArchiveEntry& entry, const fs::path& path) {
  std::string as_stored = entry.utf8Name;
  std::replace(as_stored.begin(), as_stored.end(), '\\', '/');
  if (relative_member_path(entry.utf8Name).generic_string() != as_stored) {
    std::fprintf(stderr, "rartool: %s is written as %s\n", entry.utf8Name, path.string().c_str());
  }
}

int extract_entry(const ToolOptions& options, ArchiveReader* reader, const ArchiveEntry& entry, Output& output) {
  std::string why;
  const auto path = safe_member_path(entry.utf8Name, options.outputFolder, &why);
  if (!path) {
    std::fprintf(stderr, "rartool: %s not extracted: %s\n", entry.utf8Name, why.c_str());
    return kExitFile;
  }
  note_renamed(entry, *path);
  switch (entry_kind(entry)) {
    case EntryKind::directory: return output.make_folder(entry, *path);
    case EntryKind::link: return output.make_link(reader, entry, *path);
    case EntryKind::other:
      std::fprintf(stderr, "rartool: %s is a device or a pipe: not made\n", entry.utf8Name);
      return kExitOk;
    case EntryKind::file: break;
  }
  return output.write_file(reader, entry, *path);
}

}  // namespace

fs::path relative_member_path(const std::string& stored_name) {
  std::string name = stored_name;
  const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  if (drive) name.erase(0, 2);
  fs::path relative;
  std::string part;
  auto take_part = [&] {
    if (!part.empty() && part != "." && part != "..") relative /= part;
    part.clear();
  };
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      take_part();
    } else {
      part += (static_cast<unsigned char>(c) < 0x20 || c == ':') ? '_' : c;
    }
  }
  take_part();
  return relative;
}

std::optional<fs::path> safe_member_path(const std::string& stored_name, const fs::path& target, std::string* why) {
  const fs::path relative = relative_member_path(stored_name);
  if (relative.empty()) {
    *why = "nothing of the name is left to use";
    return std::nullopt;
  }
  fs::path path = target;
  std::error_code error;
  for (const fs::path& part : relative) {
    path /= part;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
      *why = path.string() + " is a symbolic link";
      return std::nullopt;
    }
  }
  return path;
}

int run_test(const ToolOptions& options) {
  MemberWalk walk(options, 0);
  if (!walk.opened()) return walk.finish();
  std::vector<std::uint8_t> buffer(kBufferBytes);
  Progress progress;
  int result = kExitOk;
  ArchiveEntry entry;
  while (walk.next(entry)) {
    if (entry_kind(entry) == EntryKind::directory) continue;
    const ArchiveFailure failure = read_through(walk.reader(), buffer, progress);
    progress.clear();
    if (failure == ArchiveFailure::none) {
      std::printf("OK      %s\n", entry.utf8Name);
    } else {
      std::printf("FAILED  %s: %s\n", entry.utf8Name, archive_reader_message(walk.reader()));
      result = std::max(result, exit_code_for(failure));
    }
    std::fflush(stdout);
    progress.member_done();
  }
  progress.finish();
  return std::max(result, walk.finish());
}

int run_extract(const ToolOptions& options) {
  MemberWalk walk(options, 0);
  if (!walk.opened()) return walk.finish();
  Progress progress;
  Output output(options, progress);
  int result = kExitOk;
  ArchiveEntry entry;
  while (walk.next(entry)) {
    result = std::max(result, extract_entry(options, walk.reader(), entry, output));
    progress.member_done();
  }
  output.finish_folders();
  progress.finish();
  return std::max(result, walk.finish());
}
