// The streaming reader end to end, as rartool uses it: members read piece by piece into a
// 256 KB buffer and written to files (or only decoded).
//   - ExtractLzToFile: one member of 150 MB of LZ data (lines of words from a vocabulary of 5000,
//     60% of them repeating a recent line: long matches and short ones), written by our writer
//     into an archive file once per run, extracted to a file. Goal: at least 250 MB/s; memory:
//     "reader_bytes" is the most the reader held at once (its counted blocks: windows, bit input,
//     state), "above_baseline" that plus the caller's buffer; goal under 4 MB, whatever the
//     member's size. The member is larger than 16 MB, so the run also checks the far copies that
//     such members need (a CRC mismatch stops it).
//   - ExtractWordsToFile: the same with no line repeated, as the issue's own check makes its text:
//     nearly every match is one word (about 6 bytes), the hardest case for the decoder.
//   - SolidSmallFiles/N: a solid archive of N files of 3 KB, each extracted to a file (and
//     SolidSmallFilesDecoded/N: the same only decoded, without the file system's share). Goal:
//     time linear in N, under 0.3 s for 1600. Making N new files in one folder costs the file
//     system itself more than linear time on some machines: the decoded figures show the
//     reader's own share.
//   - Stream15: the corpus's 1.5-generation members (a program and a text, mostly matches)
//     through the reader, CRCs checked. Goal: at least 100 MB/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/writer.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBufferBytes = 256 * 1024;

// Lines of twelve words from a vocabulary of 5000 words of 2 to 9 letters, as the issue's own
// check makes them; repeat_share of the lines repeat one of the last 20000 lines (0: none).
Bytes vocabulary_text(std::size_t count, unsigned seed, double repeat_share = 0) {
  std::mt19937 random(seed);
  std::vector<std::string> words(5000);
  for (std::string& word : words) {
    for (int k = 2 + static_cast<int>(random() % 8); k > 0; --k) word += static_cast<char>('a' + random() % 26);
  }
  std::uniform_real_distribution<double> share(0, 1);
  std::vector<std::string> recent;
  Bytes text;
  text.reserve(count + 128);
  while (text.size() < count) {
    std::string line;
    if (!recent.empty() && share(random) < repeat_share) {
      line = recent[random() % recent.size()];
    } else {
      for (int w = 0; w < 12; ++w) line += words[random() % words.size()] + (w < 11 ? " " : "\n");
      if (recent.size() < 20000) {
        recent.push_back(line);
      } else {
        recent[random() % recent.size()] = line;
      }
    }
    text.insert(text.end(), line.begin(), line.end());
  }
  text.resize(count);
  return text;
}

fs::path scratch(const std::string& name) { return fs::temp_directory_path() / ("quorrbal_bench_" + name); }

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An archive file of the members, written once.
fs::path archive_file(const std::string& name, const std::vector<Bytes>& data, bool solid) {
  std::vector<std::string> names;
  std::vector<WriterMember> members;
  for (std::size_t i = 0; i < data.size(); ++i) names.push_back("member" + std::to_string(i));
  for (std::size_t i = 0; i < data.size(); ++i) members.push_back({names[i].c_str(), data[i]});
  WriterOptions options;
  options.solid = solid;
  options.effort = 4;
  Bytes archive;
  if (!archive_write(archive, members, options)) std::abort();
  const fs::path path = scratch(name);
  write_file(path, archive);
  return path;
}

// Extracts every member of the archive into files in folder (or, with an empty folder, only
// decodes them); the bytes, or -1 when a member fails.
std::int64_t extract_all(const fs::path& archive, const fs::path& folder, std::vector<std::uint8_t>& buffer) {
  ArchiveReader* reader = archive_open(archive.string().c_str(), nullptr);
  ArchiveEntry entry;
  std::int64_t total = 0;
  while (archive_next_member(reader, &entry)) {
    std::FILE* out = folder.empty() ? nullptr : std::fopen((folder / entry.utf8Name).string().c_str(), "wb");
    while (const std::size_t got = archive_read(reader, buffer)) {
      if (out != nullptr) std::fwrite(buffer.data(), 1, got, out);
      total += static_cast<std::int64_t>(got);
    }
    if (out != nullptr) std::fclose(out);
    if (archive_reader_failure(reader) != ArchiveFailure::none) total = -1;
  }
  if (archive_reader_failure(reader) != ArchiveFailure::none) total = -1;
  archive_close(reader);
  return total;
}

// Extracts the archive's member to a file again and again; bytes per second and memory.
void extract_to_file(benchmark::State& state, const fs::path& archive) {
  const fs::path folder = scratch("lz_out");
  fs::create_directories(folder);
  std::vector<std::uint8_t> buffer(kBufferBytes);
  std::int64_t bytes = 0;
  archive_reset_peak_bytes();
  const std::size_t baseline = archive_peak_bytes();
  for (auto _ : state) {
    const std::int64_t written = extract_all(archive, folder, buffer);
    if (written < 0) {
      state.SkipWithError("the member failed its CRC");
      break;
    }
    bytes += written;
    state.PauseTiming();  // a new file each time, as an extraction makes (not one cut back to nothing)
    fs::remove(folder / "member0");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
  state.counters["reader_bytes"] = static_cast<double>(archive_peak_bytes() - baseline);
  state.counters["above_baseline"] = static_cast<double>(archive_peak_bytes() - baseline + buffer.size());
  fs::remove_all(folder);
}

void BM_ExtractLzToFile(benchmark::State& state) {
  static const fs::path archive = archive_file("lz.rar", {vocabulary_text(150u << 20, 7, 0.6)}, false);
  extract_to_file(state, archive);
}
BENCHMARK(BM_ExtractLzToFile)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ExtractWordsToFile(benchmark::State& state) {
  static const fs::path archive = archive_file("words.rar", {vocabulary_text(150u << 20, 7)}, false);
  extract_to_file(state, archive);
}
BENCHMARK(BM_ExtractWordsToFile)->Unit(benchmark::kMillisecond)->MinTime(2);

// A solid archive of count files of 3 KB (from 50 different texts), extracted to files, or
// only decoded (to_files false).
void solid_small_files(benchmark::State& state, bool to_files) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<Bytes> files;
  for (std::size_t i = 0; i < count; ++i) files.push_back(vocabulary_text(3000, static_cast<unsigned>(i % 50)));
  const fs::path archive = archive_file("solid" + std::to_string(count) + ".rar", files, true);
  const fs::path folder = to_files ? scratch("solid_out") : fs::path();
  std::vector<std::uint8_t> buffer(kBufferBytes);
  for (auto _ : state) {
    if (to_files) {  // into an empty folder each round, as a user's extraction (not over the last round's files)
      state.PauseTiming();
      fs::remove_all(folder);
      fs::create_directories(folder);
      state.ResumeTiming();
    }
    if (extract_all(archive, folder, buffer) < 0) {
      state.SkipWithError("a member failed its CRC");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  if (to_files) fs::remove_all(folder);
  fs::remove(archive);
}

void BM_SolidSmallFiles(benchmark::State& state) { solid_small_files(state, true); }
BENCHMARK(BM_SolidSmallFiles)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

void BM_SolidSmallFilesDecoded(benchmark::State& state) { solid_small_files(state, false); }
BENCHMARK(BM_SolidSmallFilesDecoded)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

void BM_Stream15(benchmark::State& state) {
  static const Bytes archive =
      read_file_bytes(fs::path(QUORRBAL_CORPUS_DIR) / "rar/v13-20/sharpcompress__Rar15.rar");
  if (archive.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  std::vector<std::uint8_t> buffer(kBufferBytes);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    ArchiveReader* reader = archive_open(std::span<const std::uint8_t>(archive), nullptr);
    ArchiveEntry entry;
    while (archive_next_member(reader, &entry)) {
      if (entry.unpackVersion > 15 || entry.unpackedSize == 0 || std::string(entry.name) == "JPG\\TEST.JPG") continue;
      while (const std::size_t got = archive_read(reader, buffer)) bytes += static_cast<std::int64_t>(got);
      if (archive_reader_failure(reader) != ArchiveFailure::none) state.SkipWithError("a member failed its CRC");
    }
    archive_close(reader);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Stream15)->Unit(benchmark::kMicrosecond);

}  // namespace
