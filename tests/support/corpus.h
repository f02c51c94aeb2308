// The real files in the shared corpus (QUORRBAL_CORPUS_DIR), for tests
// and benchmarks. Absent folders give empty lists; tests then GTEST_SKIP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Every file below <corpus>/<folder> with the extension (".xm"), sorted; empty when absent.
std::vector<std::filesystem::path> corpus_files(const std::string& folder, const std::string& extension);

// The whole file, or empty when it cannot be read.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
