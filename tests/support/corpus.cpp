// Lists and reads the shared corpus files.
#include "corpus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef QUORRBAL_CORPUS_DIR
// With the empty default the root is just the folder name, resolved against the working directory.
#define QUORRBAL_CORPUS_DIR ""
#endif

std::vector<std::filesystem::path> corpus_files(const std::string& folder, const std::string& extension) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path root = fs::path(QUORRBAL_CORPUS_DIR) / folder;
  // A missing folder, a folder that is not a directory, or an error while checking gives an empty
  // list rather than an exception.
  if (!fs::is_directory(root, error)) return files;
  // The error-code overloads end the walk at the first failure and keep the files found so far.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == extension) files.push_back(it->path());
  }
  // The walk order depends on the filesystem, so sorting gives the same list on every run.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened returns an empty vector, the same as an empty file.
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> corpus_all_files(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path root = fs::path(QUORRBAL_CORPUS_DIR) / folder;
  if (!fs::is_directory(root, error)) return files;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool corpus_required() {
  const char* value = std::getenv("QUORRBAL_REQUIRE_CORPUS");
  // Only the exact value "1" counts; an unset variable, "0" or "true" all give false.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

