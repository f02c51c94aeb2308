// The real files in the shared corpus (QUORRBAL_CORPUS_DIR), for tests
// and benchmarks. Absent folders give empty lists; tests then skip, or fail when the environment
// asks for it (QUORRBAL_REQUIRE_CORPUS=1, for runs that must cover it): see SKIP_WITHOUT_CORPUS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every file below <corpus>/<folder> with the extension (".xm"), sorted; empty when absent.
std::vector<std::filesystem::path> corpus_files(const std::string& folder, const std::string& extension);

// The whole file, or empty when it cannot be read.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);

// Every regular file below <corpus>/<folder> ("" for the whole corpus), sorted; empty when absent.
std::vector<std::filesystem::path> corpus_all_files(const std::string& folder);

// True when the environment variable QUORRBAL_REQUIRE_CORPUS is 1: a missing corpus then fails.
bool corpus_required();

// In a test body: skips the test, or fails it when the corpus is required.
#define SKIP_WITHOUT_CORPUS(what)                                                       \
  do {                                                                                  \
    if (corpus_required()) FAIL() << "QUORRBAL_REQUIRE_CORPUS=1 but no " << (what);     \
    GTEST_SKIP() << "no " << (what);                                                    \
  } while (0)
