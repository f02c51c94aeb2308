// Whole-file loading (see load_file.h). The length comes from the file itself, so a file
// that changes while it is read gives a short read, which fails cleanly. Main thread only.
#include "base/load_file.h"

#include <memory>

#include "base/registry.h"

namespace {
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

long file_length(std::FILE* file) {
  if (file == nullptr) return -1;
  const long position = std::ftell(file);
  if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(file);
  if (std::fseek(file, position, SEEK_SET) != 0) return -1;
  return length;
}

void* load_whole_file(const char* path, std::size_t* size) {
  if (size != nullptr) *size = 0;
  if (path == nullptr) return nullptr;
  std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path, "rb")};
  if (!file) return nullptr;
  const long length = file_length(file.get());
  if (length < 0) return nullptr;
  const auto bytes = static_cast<std::size_t>(length);
  void* block = registry_malloc(bytes, nullptr);
  if (block == nullptr) return nullptr;
  if (std::fread(block, 1, bytes, file.get()) != bytes) {
    registry_free(block, nullptr);
    return nullptr;
  }
  if (size != nullptr) *size = bytes;
  return block;
}
