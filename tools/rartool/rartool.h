// What the tool's commands share: the parsed command line, the exit
// codes and the safe placing of extracted names. Single-threaded, like the whole tool.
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
inline constexpr int kExitArchive = 2;      // the archive cannot be read, or is no RAR archive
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

// The exit code a failed extraction stands for.
int exit_code_for(ArchiveFailure failure);

// A listed member with its own copy of the name (fields.name and fields.next are not used).
struct ListedMember {
  std::string name;
  ArchiveMember fields;
};

// The archive's members; nullopt (message printed) when the archive cannot be read.
std::optional<std::vector<ListedMember>> read_member_list(const std::string& archive);

bool is_directory_member(const ArchiveMember& member);
bool is_link_member(const ArchiveMember& member);
// Names asked for on the command line that no member matches are reported; kExitMissing
// when there is one, else kExitOk.
int report_missing(const ToolOptions& options, const std::vector<ListedMember>& members);

// Whether a member was asked for (no names: all are).
bool is_selected(const ToolOptions& options, const char* name);

// The stored name as a relative path of safe parts: "\" and "/" separate folders; empty,
// ".", ".." parts and a drive are dropped; control characters and ":" become "_". Empty when
// nothing is left.
std::filesystem::path relative_member_path(const std::string& stored_name);

// Where a member goes inside target: nullopt (with *why set) when nothing of the name is left
// or a folder on the way (or the file itself) is a symbolic link, which could lead outside.
std::optional<std::filesystem::path> safe_member_path(const std::string& stored_name,
                                                      const std::filesystem::path& target, std::string* why);
