// tests/support/corpus.h: the real files in the shared corpus (QUORRBAL_CORPUS_DIR), for tests
// and benchmarks. Absent folders give empty lists; tests then GTEST_SKIP, except when
// corpus_required() (CI sets QUORRBAL_REQUIRE_CORPUS=1), where a missing corpus is a failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Every file below <corpus>/<folder> with the extension (".xm"), sorted; empty when absent.
std::vector<std::filesystem::path> corpus_files(const std::string& folder, const std::string& extension);

// The whole file, or empty when it cannot be read.
std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path);

// True when the environment says the corpus must be there (QUORRBAL_REQUIRE_CORPUS=1).
bool corpus_required();
