// The create command: reads the files, packs them with the archive
// writer and replaces the archive through a temporary file beside it, so that a failed run
// leaves any earlier archive as it was.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "archive/writer.h"
#include "tools/rartool/rartool.h"

namespace fs = std::filesystem;

namespace {

// One input, read whole before anything is packed; the members built later point into storedName,
// so the files vector must stay alive and unresized until archive_write returns.
struct InputFile {
  std::string storedName;
  std::vector<std::uint8_t> bytes;
  std::uint32_t dosTime = 0;
};

// The file's modification time as an MS-DOS date and time (local time), or 1980-01-01.
std::uint32_t dos_time_of(const fs::path& path) {
  std::error_code error;
  const auto stamp = fs::last_write_time(path, error);
  // Fallback with year 0, month 1, day 1: (1 << 5 | 1) = 0x21 in the high half gives 0x00210000.
  if (error) return 0x00210000;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(stamp));
  const std::tm* local = std::localtime(&seconds);
  // DOS years count from 1980 in seven bits, so earlier years cannot be stored and fall back too.
  if (local == nullptr || local->tm_year < 80) return 0x00210000;
  const auto date = static_cast<std::uint32_t>((local->tm_year - 80) << 9 | (local->tm_mon + 1) << 5 | local->tm_mday);
  // Seconds are halved, so times have two-second steps.
  const auto time = static_cast<std::uint32_t>(local->tm_hour << 11 | local->tm_min << 5 | local->tm_sec / 2);
  return date << 16 | time;
}

// The name as stored: the path made relative, folders separated by "\"; only the file name
// with -j.
std::string stored_name_of(const std::string& given, bool junk_paths) {
  const fs::path relative = relative_member_path(given);
  std::string name = junk_paths ? relative.filename().string() : relative.generic_string();
  // Separators become backslashes after generic_string has made them all forward slashes.
  for (char& c : name) c = c == '/' ? '\\' : c;
  return name;
}

bool read_input(const std::string& given, bool junk_paths, InputFile& file) {
  std::ifstream in(given, std::ios::binary);
  // A directory is refused even when the stream opens.
  if (!in || fs::is_directory(given)) {
    std::fprintf(stderr, "rartool: cannot read %s\n", given.c_str());
    return false;
  }
  file.bytes.assign(std::istreambuf_iterator<char>(in), {});
  file.storedName = stored_name_of(given, junk_paths);
  file.dosTime = dos_time_of(given);
  // An empty name, such as from a path with no file name, or one above kMaxMemberName is rejected.
  if (file.storedName.empty() || file.storedName.size() > kMaxMemberName) {
    std::fprintf(stderr, "rartool: %s: no usable member name\n", given.c_str());
    return false;
  }
  return true;
}

}  // namespace

int run_create(const ToolOptions& options) {
  std::vector<InputFile> files(options.names.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The first unreadable file stops the run before any output, so an existing archive is
    // untouched.
    if (!read_input(options.names[i], options.junkPaths, files[i])) return kExitFile;
  }
  std::vector<WriterMember> members;
  std::uint64_t total = 0;
  for (const InputFile& file : files) {
    WriterMember member;
    // Borrowed pointer into files, valid only while that vector lives.
    member.name = file.storedName.c_str();
    member.data = file.bytes;
    member.fileTime = file.dosTime;
    // store wins over audioChannels; audio packing only with a positive channel count, otherwise
    // compressed.
    member.packing = options.store ? MemberPacking::stored
                                   : options.audioChannels > 0 ? MemberPacking::audio : MemberPacking::compressed;
    member.audioChannels = options.audioChannels > 0 ? options.audioChannels : 1;
    members.push_back(member);
    total += file.bytes.size();
  }
  WriterOptions writer;
  writer.solid = options.solid;
  writer.password = options.password ? options.password->c_str() : nullptr;
  writer.blockSymbols = options.blockSymbols;
  std::vector<std::uint8_t> archive;
  if (!archive_write(archive, members, writer)) {
    std::fprintf(stderr, "rartool: cannot pack these files (too large, or a password over %zu characters?)\n",
                 kMaxArchivePassword);
    return kExitFile;
  }
  // Written beside the archive so the rename replaces it in one step on the same filesystem.
  const std::string temporary = options.archive + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    // Flush fails as well when the open failed, so this one check covers both.
    if (!out.flush()) {
      std::fprintf(stderr, "rartool: cannot write %s\n", temporary.c_str());
      return kExitFile;
    }
  }
  std::error_code error;
  fs::rename(temporary, options.archive, error);
  if (error) {
    std::fprintf(stderr, "rartool: cannot write %s: %s\n", options.archive.c_str(), error.message().c_str());
    // Clears the partial file; the reused error code is not checked again.
    fs::remove(temporary, error);
    return kExitFile;
  }
  // total counts the unpacked input bytes, archive.size() the packed result.
  std::printf("%zu members, %llu bytes packed into %zu\n", members.size(), static_cast<unsigned long long>(total),
              archive.size());
  return kExitOk;
}
