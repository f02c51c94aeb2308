// Reading one volume's bytes (see source.h).
#include "archive/reader/source.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>

#include "archive/archive.h"

bool ArchiveInput::open_file(const char* path) {
  close();
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  if (file.open(path, std::ios::in | std::ios::binary) == nullptr) return false;
  const auto end = file.pubseekoff(0, std::ios::end, std::ios::in);
  if (end == std::streampos(-1) || file.pubseekpos(0, std::ios::in) != std::streampos(0)) {
    file.close();
    return false;
  }
  fromFile = true;
  total = static_cast<std::uint64_t>(std::streamoff(end));
  return true;
}

void ArchiveInput::open_memory(std::span<const std::uint8_t> bytes, MemoryArchive* tracked) {
  close();
  memory = bytes;
  trackedMemory = tracked;
  total = bytes.size();
  moved_to(0);
}

void ArchiveInput::close() {
  if (fromFile) file.close();
  fromFile = false;
  memory = {};
  trackedMemory = nullptr;
  total = cursor = 0;
}

void ArchiveInput::moved_to(std::uint64_t position) {
  cursor = position;
  if (trackedMemory != nullptr) trackedMemory->position = static_cast<std::uint32_t>(position);
}

bool ArchiveInput::seek(std::uint64_t position) {
  if (position > total) return false;
  if (position == cursor) return true;  // where reading goes on anyway: no call to the system
  if (fromFile && file.pubseekpos(static_cast<std::streamoff>(position), std::ios::in) == std::streampos(-1)) {
    return false;
  }
  moved_to(position);
  return true;
}

std::size_t ArchiveInput::read(std::span<std::uint8_t> out) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), total - cursor));
  if (wanted == 0) return 0;
  std::size_t got = wanted;
  if (fromFile) {
    got = read_file(out.first(wanted));
  } else {
    std::memcpy(out.data(), memory.data() + cursor, wanted);
  }
  moved_to(cursor + got);
  return got;
}

// The file stream reports a failed read of the system (an I/O error, a folder) by throwing;
// here it is a short read like any other, which ends a list or fails a member.
std::size_t ArchiveInput::read_file(std::span<std::uint8_t> out) {
  try {
    const std::streamsize read = file.sgetn(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return read > 0 ? static_cast<std::size_t>(read) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
