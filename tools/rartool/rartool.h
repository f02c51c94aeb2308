// What the tool's commands share: the parsed command line, the exit codes,
// the walk over an archive's members with the names asked for, what kind of entry a member is,
// the safe placing of extracted names and the progress line. Single-threaded, like the tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"

// Exit codes; when several things go wrong, the highest number is the one returned.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;        // the command line is wrong
inline constexpr int kExitArchive = 2;      // the archive (or a volume of it) cannot be read, or is no RAR archive
inline constexpr int kExitDamaged = 3;      // a member is damaged: bad data, CRC, wrong or no password
inline constexpr int kExitUnsupported = 4;  // a member needs a format other than RAR 1.3 to 2.0
inline constexpr int kExitMissing = 5;      // a member named on the command line is not there
inline constexpr int kExitFile = 6;         // a file cannot be read or written safely

struct ToolOptions {
  std::string command;
  std::string archive;
  std::vector<std::string> names;  // members (list, test, extract) or files (create)
  std::optional<std::string> password;
  std::filesystem::path outputFolder = ".";
  bool overwrite = false;
  bool links = false;
  bool solid = false;
  bool store = false;
  int audioChannels = 0;  // 0: not audio
  bool junkPaths = false;
  std::uint32_t blockSymbols = 0x8000;
};

int run_list(const ToolOptions& options);
int run_test(const ToolOptions& options);
int run_extract(const ToolOptions& options);
int run_create(const ToolOptions& options);

// The exit code a failure stands for.
int exit_code_for(ArchiveFailure failure);

// >>walking

// An open archive and the names asked for on the command line (none: every member), each
// compared with a member's stored name and with its UTF-8 name.
class MemberWalk {
 public:
  MemberWalk(const ToolOptions& options, unsigned open_flags);
  ~MemberWalk();
  MemberWalk(const MemberWalk&) = delete;
  MemberWalk& operator=(const MemberWalk&) = delete;

  // False (message printed) when the archive cannot be opened.
  bool opened() const { return isOpen; }
  // The next member asked for; false at the end of the walk.
  bool next(ArchiveEntry& entry);
  ArchiveReader* reader() const { return archive; }
  // After the walk: reports the names no member matched, and how the walk ended; the exit code.
  int finish();

 private:
  const ToolOptions& options;
  ArchiveReader* archive = nullptr;
  bool isOpen = false;
  std::vector<bool> found;
};

// >>members

enum class EntryKind { file, directory, link, other };
EntryKind entry_kind(const ArchiveEntry& entry);

// The stored name as a relative path of safe parts: "\" and "/" separate folders; empty,
// ".", ".." parts and a drive are dropped; control characters and ":" become "_". Empty when
// nothing is left.
std::filesystem::path relative_member_path(const std::string& stored_name);

// Where a member goes inside target: nullopt (with *why set) when nothing of the name is left
// or a folder on the way (or the file itself) is a symbolic link, which could lead outside.
std::optional<std::filesystem::path> safe_member_path(const std::string& stored_name,
                                                      const std::filesystem::path& target, std::string* why);

// >>progress

// Bytes and members done, redrawn on one line of stderr when it is a terminal, and not at all
// when it is not.
class Progress {
 public:
  Progress();
  void add(std::uint64_t bytes);
  void member_done();
  // Before a line of its own is printed: the progress line is wiped (it is drawn again later).
  void clear();
  void finish();

 private:
  void draw(bool now);
  bool terminal = false;
  bool drawn = false;
  std::uint64_t bytes = 0;
  int members = 0;
  std::int64_t lastDraw = 0;
};
