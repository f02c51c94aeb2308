// Writing extracted members (see output.h).
#include "tools/rartool/output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// This is one buffer per Output, reused for every member's data and link targets.
constexpr std::size_t kBufferBytes = 256 * 1024;
// A link member whose unpacked size is above this is refused before any of its data is read.
constexpr std::uint64_t kLongestLinkTarget = 4095;
constexpr std::uint32_t DOS_READ_ONLY = 0x01;
// These are the Unix file-type bits of the attributes. When any of them is set, the attributes are
// taken as a Unix mode; see also entry_kind.
constexpr std::uint32_t kUnixTypeBits = 0xF000;
constexpr std::uint32_t kPermissionBits = 0777;  // never setuid, setgid or sticky

// Lets unique_ptr close the file on every early return; write_file releases it before closing it
// itself.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The MS-DOS date and time (local time) as a file time; nothing for a date without a month or day.
std::optional<fs::file_time_type> file_time_of(std::uint32_t stamp) {
  // Packed fields: year-1980 in 7 bits, month in 4, day in 5, then hour in 5, minute in 6 and
  // seconds/2 in 5. For example, date 0x506F and time 0x53CA give tm_year 120, tm_mon 2, tm_mday
  // 15, 10:30:20, which is 2020-03-15.
  const std::uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  std::tm local{};
  local.tm_year = static_cast<int>(80 + (date >> 9));
  local.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  local.tm_sec = static_cast<int>(2 * (time & 31));
  // -1 lets mktime decide whether daylight saving time applies at that local time.
  local.tm_isdst = -1;
  // A month field of 0 or 13 to 15 gives tm_mon -1 or 12 to 14 and is refused here, as is day 0.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) return std::nullopt;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(seconds));
}

// The member's time and permission bits on what was made for it (errors are not worth a failure).
void set_time_and_mode(const fs::path& path, std::uint32_t stamp, std::uint32_t attributes, std::uint8_t host) {
  std::error_code error;
  // Without a usable time the file keeps the time it got when written. All errors land in error
  // and are ignored.
  if (const auto time = file_time_of(stamp)) fs::last_write_time(path, *time, error);
  // Hosts 0 to 2 carry DOS attributes, so only the read-only bit is honoured, by taking write
  // permission away from everyone. Hosts 3 to 5 with type bits get their low nine bits in place of
  // the current mode.
  if (host <= 2 && (attributes & DOS_READ_ONLY)) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
  } else if (host >= 3 && host <= 5 && (attributes & kUnixTypeBits) != 0) {
    fs::permissions(path, static_cast<fs::perms>(attributes & kPermissionBits), fs::perm_options::replace, error);
  }
}

bool exists_here(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link counts as existing even when its target is
  // missing.
  return fs::exists(fs::symlink_status(path, error));
}

// A name for the temporary file in folder that nothing has yet.
fs::path temporary_in(const fs::path& folder) {
  // Tries .rartool-0.partial, then .rartool-1.partial and so on, and takes the first name with
  // nothing at it.
  for (unsigned n = 0;; ++n) {
    const fs::path candidate = folder / (".rartool-" + std::to_string(n) + ".partial");
    if (!exists_here(candidate)) return candidate;
  }
}

// A link's target stays inside the output folder when, from the link's own folder, it never
// climbs above it; absolute targets never do.
bool stays_inside(const std::string& target, const fs::path& link_relative) {
  if (target.empty() || target.find('\0') != std::string::npos) return false;
  const fs::path to(target);
  // has_root_path depends on the platform, so leading "/" and "\" are refused by hand as well.
  if (to.has_root_path() || target[0] == '/' || target[0] == '\\') return false;
  // For the link a/b/l, target "../c" resolves to "a/c" and stays inside. The target "../../../x"
  // resolves to "../x" and is refused, and so is "../x" for a link at the top level.
  const fs::path resolved = (link_relative.parent_path() / to).lexically_normal();
  return !resolved.empty() && *resolved.begin() != "..";
}

}  // namespace

Output::Output(const ToolOptions& tool_options, Progress& tool_progress)
    : options(tool_options), progress(tool_progress), buffer(kBufferBytes) {}

int Output::write_file(ArchiveReader* reader, const ArchiveEntry& entry, const fs::path& path) {
  std::error_code error;
  if (exists_here(path) && !options.overwrite) {
    progress.clear();
    std::fprintf(stderr, "rartool: %s exists (use --overwrite)\n", path.string().c_str());
    return kExitFile;
  }
  // If making the folders fails, the error is ignored; fopen below then fails and the member is
  // reported as not written.
  if (path.parent_path() != lastFolder) {  // members of one folder mostly come together
    fs::create_directories(path.parent_path(), error);
    lastFolder = path.parent_path();
  }
  // The temporary file sits in the target's own folder, so the rename below stays within one file
  // system.
  const fs::path temporary = temporary_in(path.parent_path());
  std::unique_ptr<std::FILE, FileCloser> file{std::fopen(temporary.string().c_str(), "wb")};
  bool written = file != nullptr;
  // Reading stops at the first short fwrite, so no more is written once writing has failed.
  while (written) {
    const std::size_t got = archive_read(reader, buffer);
    if (got == 0) break;
    written = std::fwrite(buffer.data(), 1, got, file.get()) == got;
    progress.add(got);
  }
  // The file is released before fclose so the deleter does not close it again. A failing close,
  // which can be a late flush error, also counts as not written.
  written = file != nullptr && std::fclose(file.release()) == 0 && written;
  // The reader's failure is checked after its data has ended, which is when a CRC mismatch shows.
  // It is reported before any write error.
  const ArchiveFailure failure = archive_reader_failure(reader);
  progress.clear();
  if (failure != ArchiveFailure::none || !written) {
    fs::remove(temporary, error);
    if (failure != ArchiveFailure::none) {
      std::fprintf(stderr, "rartool: %s: %s\n", entry.utf8Name, archive_reader_message(reader));
      return exit_code_for(failure);
    }
    std::fprintf(stderr, "rartool: cannot write %s\n", path.string().c_str());
    return kExitFile;
  }
  // Time and mode go on the temporary file, so the name appears already complete.
  set_time_and_mode(temporary, entry.fileTime, entry.attributes, entry.hostOs);
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    std::fprintf(stderr, "rartool: cannot write %s\n", path.string().c_str());
    return kExitFile;
  }
  std::printf("%s\n", path.string().c_str());
  return kExitOk;
}

int Output::make_folder(const ArchiveEntry& entry, const fs::path& path) {
  std::error_code error;
  // An existing folder is fine. The is_directory check catches both a failure and a non-folder
  // already at that path.
  fs::create_directories(path, error);
  if (!fs::is_directory(path, error)) {
    std::fprintf(stderr, "rartool: cannot make the folder %s\n", path.string().c_str());
    return kExitFile;
  }
  // The time and mode are kept for finish_folders, because files written inside later would change
  // the folder's time again.
  folders.push_back({path, entry.fileTime, entry.attributes, entry.hostOs});
  return kExitOk;
}

int Output::make_link(ArchiveReader* reader, const ArchiveEntry& entry, const fs::path& path) {
  // Cleared at once, because every path through this method prints a line.
  progress.clear();
  if (!options.links) {
    std::fprintf(stderr, "rartool: %s is a symbolic link: not made (--links makes it)\n", entry.utf8Name);
    // A link skipped without --links is not a failure.
    return kExitOk;
  }
  if (entry.unpackedSize > kLongestLinkTarget) {
    std::fprintf(stderr, "rartool: %s: a link target of %llu bytes: not made\n", entry.utf8Name,
                 static_cast<unsigned long long>(entry.unpackedSize));
    return kExitFile;
  }
  std::string target;
  while (const std::size_t got = archive_read(reader, buffer)) target.append(reinterpret_cast<char*>(buffer.data()), got);
  if (const ArchiveFailure failure = archive_reader_failure(reader); failure != ArchiveFailure::none) {
    std::fprintf(stderr, "rartool: %s: %s\n", entry.utf8Name, archive_reader_message(reader));
    return exit_code_for(failure);
  }
  // The relative member path is passed, not path, so the check measures against the output folder
  // itself.
  if (!stays_inside(target, relative_member_path(entry.utf8Name))) {
    std::fprintf(stderr, "rartool: %s -> %s leads outside %s: not made\n", entry.utf8Name, target.c_str(),
                 options.outputFolder.string().c_str());
    return kExitFile;
  }
  std::error_code error;
  if (exists_here(path)) {
    if (!options.overwrite) {
      std::fprintf(stderr, "rartool: %s exists (use --overwrite)\n", path.string().c_str());
      return kExitFile;
    }
    // create_symlink does not replace, so whatever is there is removed first. A folder that is not
    // empty stays, and create_symlink then fails and is reported.
    fs::remove(path, error);
  }
  fs::create_directories(path.parent_path(), error);
  fs::create_symlink(target, path, error);
  if (error) {
    std::fprintf(stderr, "rartool: cannot make the link %s: %s\n", path.string().c_str(), error.message().c_str());
    return kExitFile;
  }
  std::printf("%s -> %s\n", path.string().c_str(), target.c_str());
  return kExitOk;
}

void Output::finish_folders() {
  // Deepest first (a folder's path is longer than its parent's), so that making a subfolder's
  // changes does not move its parent's time on again.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const Folder& a, const Folder& b) { return a.path.native().size() > b.path.native().size(); });
  for (const Folder& folder : folders) set_time_and_mode(folder.path, folder.fileTime, folder.attributes, folder.hostOs);
}
