// Each test's own temporary folder with its own debug log, set as the
// log's path before the test runs, so that no test writes into the source tree or the current
// directory; and inspection of crafted bytes held in a block of exactly their size, so that
// AddressSanitizer sees any read past the file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "diag/log.h"
#include "diag/s3m_inspect.h"
#include "platform/headless/headless.h"

class DiagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_reset();
    diag_reset();
    std::random_device random;
    folder = std::filesystem::temp_directory_path() /
             ("quorrbal-diag-" + std::to_string(random()) + "-" + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    logFile = (folder / "debug.log").string();
    log_clear_at(logFile.c_str());  // this test's log, empty
  }

  void TearDown() override {
    for (S3mSummary* summary : summaries) s3m_summary_free(summary);
    diag_reset();
    headless_reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string log_text() const {
    std::ifstream in(logFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The log's lines; a text written with embedded line breaks gives several.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(log_text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Inspects a copy of file in a heap block of exactly its size, kept until the test ends.
  S3mSummary* inspect(const std::vector<std::uint8_t>& file) {
    images.push_back(std::make_unique<std::uint8_t[]>(file.size()));
    std::copy(file.begin(), file.end(), images.back().get());
    S3mSummary* summary = inspect_s3m(images.back().get(), file.size());
    if (summary != nullptr) summaries.push_back(summary);
    return summary;
  }
  std::uint8_t* last_image() { return images.back().get(); }

  // The first line of every inspection, which names the image's address.
  static std::string first_line(const void* image, std::size_t size) {
    char line[128];
    std::snprintf(line, sizeof line, "enter load s3m, song is %i ko size and is at 0x%X", static_cast<int>(size >> 10),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(image)));
    return line;
  }

  // The address of image + offset as the log prints it: a signed decimal of its low 32 bits.
  static std::string address_text(const void* image, std::size_t offset) {
    return std::to_string(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image) + offset)));
  }

  std::filesystem::path folder;
  std::string logFile;
  std::vector<std::unique_ptr<std::uint8_t[]>> images;
  std::vector<S3mSummary*> summaries;
};
