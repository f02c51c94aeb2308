// Inspection speed: the largest S3M module of the corpus, and the one with most patterns, as
// the drop hook inspects them (log lines to a file, one open, write and close each), and the
// inspection alone (log to a sink). Each run inspects a fresh copy, since the inspector writes
// into the file's bytes; the copy is timed too. A drop is one frame: far below 13 ms is the goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "diag/log.h"
#include "diag/s3m_inspect.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> s3m_files() {
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path root = fs::path(QUORRBAL_CORPUS_DIR) / "s3m";
  if (!fs::is_directory(root, error)) return files;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == ".s3m") files.push_back(it->path());
  }
  return files;
}

fs::path largest_s3m() {
  const std::vector<fs::path> files = s3m_files();
  if (files.empty()) return {};
  return *std::max_element(files.begin(), files.end(),
                           [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::size_t g_sunk = 0;
void count_text(const char* text, int) { g_sunk += std::strlen(text); }

void run_inspections(benchmark::State& state, const std::vector<std::uint8_t>& file, const std::string& label, bool to_file) {
  if (file.empty()) {
    state.SkipWithError("no S3M corpus");
    return;
  }
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("quorrbal-bench-" + std::to_string(random()));
  fs::create_directories(folder);
  const std::string log_file = (folder / "debug.log").string();
  diag_reset();
  log_set_sink(to_file ? nullptr : count_text);
  log_clear_at(log_file.c_str());
  std::vector<std::uint8_t> image(file.size());
  for (auto _ : state) {
    if (to_file) log_clear();  // the drop hook empties the log first
    std::copy(file.begin(), file.end(), image.begin());
    S3mSummary* summary = inspect_s3m(image.data(), image.size());
    if (summary == nullptr) {
      state.SkipWithError("not taken as an S3M module");
      break;
    }
    s3m_summary_free(summary);
  }
  if (to_file) state.counters["log_bytes"] = static_cast<double>(fs::file_size(log_file));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.SetLabel(label);
  diag_reset();
  fs::remove_all(folder);
}

void run_inspections(benchmark::State& state, const fs::path& path, bool to_file) {
  run_inspections(state, path.empty() ? std::vector<std::uint8_t>{} : read_bytes(path), path.filename().string(), to_file);
}

void BM_InspectLargestS3mToLogFile(benchmark::State& state) { run_inspections(state, largest_s3m(), true); }
BENCHMARK(BM_InspectLargestS3mToLogFile)->Unit(benchmark::kMicrosecond);

void BM_InspectLargestS3mToSink(benchmark::State& state) { run_inspections(state, largest_s3m(), false); }
BENCHMARK(BM_InspectLargestS3mToSink)->Unit(benchmark::kMicrosecond);

// 57 patterns, 99 instruments, 94 orders: the most patterns and instruments of the real songs.
void BM_InspectMostPatternsToLogFile(benchmark::State& state) {
  run_inspections(state, fs::path(QUORRBAL_CORPUS_DIR) / "s3m/songs/libxmp__data_jack.s3m", true);
}
BENCHMARK(BM_InspectMostPatternsToLogFile)->Unit(benchmark::kMicrosecond);

// A hostile 64 KB file: 65,000 orders naming one pattern without data, so every order after
// the first gives a line: the longest log a file of this size can ask for.
void BM_InspectHostileOrdersToLogFile(benchmark::State& state) {
  std::vector<std::uint8_t> file(96 + 65000 + 2, 0);
  std::memcpy(file.data(), "hostile", 7);
  file[28] = 0x1A;
  file[29] = 16;
  file[32] = static_cast<std::uint8_t>(65000 & 0xFF);
  file[33] = static_cast<std::uint8_t>(65000 >> 8);
  file[36] = 1;  // one pattern, its parapointer 0
  std::memcpy(file.data() + 44, "SCRM", 4);
  file[64] = 0;  // one channel
  std::fill(file.begin() + 65, file.begin() + 96, std::uint8_t{255});
  run_inspections(state, file, "65,000 orders of a pattern without data", true);
}
BENCHMARK(BM_InspectHostileOrdersToLogFile)->Unit(benchmark::kMillisecond);

}  // namespace
