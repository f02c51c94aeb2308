// One volume's bytes, from a file or from memory, read and sought within the
// size measured when it was opened. A file that shrinks meanwhile gives short reads, which end
// a list or fail a member. Owned by a reader; runs on its thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>

struct MemoryArchive;

class ArchiveInput {
 public:
  // Opens a file and measures it; false when it cannot be opened or measured, or is a folder.
  bool open_file(const char* path);
  // Bytes in memory; tracked (may be null) has its position kept equal to this input's.
  void open_memory(std::span<const std::uint8_t> bytes, MemoryArchive* tracked = nullptr);
  void close();

  std::uint64_t size() const { return total; }
  std::uint64_t position() const { return cursor; }
  // False (position unchanged) beyond the end.
  bool seek(std::uint64_t position);
  // Up to out.size() bytes, never past the end; the count read (0 at the end or on an error).
  std::size_t read(std::span<std::uint8_t> out);

 private:
  void moved_to(std::uint64_t position);
  std::size_t read_file(std::span<std::uint8_t> out);

  std::filebuf file;
  bool fromFile = false;
  std::span<const std::uint8_t> memory;
  MemoryArchive* trackedMemory = nullptr;
  std::uint64_t total = 0;
  std::uint64_t cursor = 0;
};
