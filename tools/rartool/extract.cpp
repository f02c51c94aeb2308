// The extract command and the safe placing of member names. Nothing
// is written outside the output folder: names lose drives, "." and ".." parts, folders on the
// way must not be symbolic links, and existing files are replaced only with --overwrite. A
// member's bytes come from the reader only after their CRC has matched.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "tools/rartool/rartool.h"

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool write_file(const fs::path& path, const void* data, std::size_t size) {
  std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path.string().c_str(), "wb")};
  if (!file) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file.get()) == size;
  return std::fclose(file.release()) == 0 && written;
}

// Extracts one file member to its place; the exit code of what happened.
int extract_file(const ToolOptions& options, const ListedMember& member, const fs::path& path) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(path, error)) && !options.overwrite) {
    std::fprintf(stderr, "rartool: %s exists (use --overwrite)\n", path.string().c_str());
    return kExitFile;
  }
  void* data = nullptr;
  int size = 0;
  const char* password = options.password ? options.password->c_str() : nullptr;
  if (!archive_extract_member(&data, &size, member.name.c_str(), options.archive.c_str(), password)) {
    const ArchiveFailure failure = archive_last_failure();
    std::fprintf(stderr, "rartool: %s: %s\n", member.name.c_str(), archive_failure_text(failure));
    return exit_code_for(failure);
  }
  std::unique_ptr<void, decltype(&std::free)> bytes{data, &std::free};
  fs::create_directories(path.parent_path(), error);
  if (!write_file(path, bytes.get(), static_cast<std::size_t>(size))) {
    std::fprintf(stderr, "rartool: cannot write %s\n", path.string().c_str());
    return kExitFile;
  }
  std::printf("%s\n", path.string().c_str());
  return kExitOk;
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

int run_extract(const ToolOptions& options) {
  const auto members = read_member_list(options.archive);
  if (!members) return kExitArchive;
  int result = report_missing(options, *members);
  for (const ListedMember& member : *members) {
    if (!is_selected(options, member.name.c_str())) continue;
    std::string why;
    const auto path = safe_member_path(member.name, options.outputFolder, &why);
    if (!path) {
      std::fprintf(stderr, "rartool: %s not extracted: %s\n", member.name.c_str(), why.c_str());
      result = std::max(result, kExitFile);
      continue;
    }
    std::string as_stored = member.name;
    std::replace(as_stored.begin(), as_stored.end(), '\\', '/');
    if (relative_member_path(member.name).generic_string() != as_stored) {
      std::fprintf(stderr, "rartool: %s is written as %s\n", member.name.c_str(), path->string().c_str());
    }
    if (is_link_member(member.fields)) {
      std::fprintf(stderr, "rartool: %s is a symbolic link: not made\n", member.name.c_str());
      continue;
    }
    if (is_directory_member(member.fields)) {
      std::error_code error;
      fs::create_directories(*path, error);
      continue;
    }
    result = std::max(result, extract_file(options, member, *path));
  }
  return result;
}
