// Where extract puts a member: a file written through a temporary file beside
// its place, renamed into place only once the CRC has matched; a folder; a symbolic link when
// asked for (--links) and only when it leads to a place inside the output folder. Files get
// the member's time (its MS-DOS time, local) and, from Unix hosts, its permission bits without
// setuid, setgid or sticky; folders get theirs at the end, once nothing more is written in them.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/rartool/rartool.h"

class Output {
 public:
  Output(const ToolOptions& options, Progress& progress);
  // Each writes the current member of reader to path; the exit code of what happened.
  int write_file(ArchiveReader* reader, const ArchiveEntry& entry, const std::filesystem::path& path);
  int make_folder(const ArchiveEntry& entry, const std::filesystem::path& path);
  int make_link(ArchiveReader* reader, const ArchiveEntry& entry, const std::filesystem::path& path);
  // After the walk: the folders' times and permissions.
  void finish_folders();

 private:
  struct Folder {
    std::filesystem::path path;
    std::uint32_t fileTime;
    std::uint32_t attributes;
    std::uint8_t hostOs;
  };
  const ToolOptions& options;
  Progress& progress;
  std::vector<std::uint8_t> buffer;
  std::vector<Folder> folders;
  std::filesystem::path lastFolder;  // made (or found) for the member before
};
