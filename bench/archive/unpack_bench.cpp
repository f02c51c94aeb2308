// Archive reader speed and memory: extracting a large LZ member and a large audio-mode member,
// both written by the archive writer once per run, from memory. Bytes per second count the
// extracted bytes; "peak_bytes" is the most the reader held at once during one extraction
// (window, buffers, tables and the output block), "beyond_output" the part of it that is not
// the member's own bytes. The goal for LZ is at least 150 MB/s on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/writer.h"

namespace {

constexpr std::size_t kMemberBytes = 32u << 20;

// Text of a 4000-word vocabulary with a skewed choice of words: about 3:1 under the writer.
std::vector<std::uint8_t> text_data(std::size_t count) {
  std::mt19937 random(1);
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string word;
    for (int k = 2 + static_cast<int>(random() % 9); k > 0; --k) word += static_cast<char>('a' + random() % 26);
    words.push_back(word);
  }
  std::vector<std::uint8_t> data;
  data.reserve(count + 16);
  while (data.size() < count) {
    const std::string& word = words[(random() % 64) * (random() % 64) % words.size()];
    data.insert(data.end(), word.begin(), word.end());
    data.push_back(random() % 12 ? ' ' : '\n');
  }
  data.resize(count);
  return data;
}

// Two interleaved 8-bit channels of mixed waves with a little noise.
std::vector<std::uint8_t> audio_data(std::size_t count) {
  std::mt19937 random(3);
  std::vector<std::uint8_t> data(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i / 2);
    data[i] = static_cast<std::uint8_t>(128 + 60 * std::sin(t * (i % 2 ? 0.011 : 0.01)) + 40 * std::sin(t * 0.037) +
                                        static_cast<int>(random() % 7));
  }
  return data;
}

struct PackedMember {
  std::vector<std::uint8_t> archive;
  std::size_t size = 0;
};

PackedMember pack(const std::vector<std::uint8_t>& data, MemberPacking packing) {
  WriterMember member;
  member.name = "member";
  member.data = data;
  member.packing = packing;
  member.audioChannels = 2;
  WriterOptions options;
  options.effort = 8;
  PackedMember packed;
  packed.size = data.size();
  if (!archive_write(packed.archive, std::span(&member, 1), options)) std::abort();
  return packed;
}

void unpack(benchmark::State& state, const PackedMember& packed) {
  MemoryArchive memory{packed.archive.data(), static_cast<std::uint32_t>(packed.archive.size()), 0};
  std::size_t peak = 0;
  for (auto _ : state) {
    void* data = nullptr;
    int size = 0;
    archive_reset_peak_bytes();
    if (!archive_extract_member(&data, &size, "member", &memory, nullptr)) {
      state.SkipWithError(archive_failure_text(archive_last_failure()));
      break;
    }
    peak = archive_peak_bytes();
    benchmark::DoNotOptimize(data);
    std::free(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.size));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["beyond_output"] = static_cast<double>(peak - packed.size);
  state.counters["packed_ratio"] = static_cast<double>(packed.archive.size()) / static_cast<double>(packed.size);
}

void BM_UnpackLz(benchmark::State& state) {
  static const PackedMember packed = pack(text_data(kMemberBytes), MemberPacking::compressed);
  unpack(state, packed);
}
BENCHMARK(BM_UnpackLz)->Unit(benchmark::kMillisecond);

void BM_UnpackAudio(benchmark::State& state) {
  static const PackedMember packed = pack(audio_data(kMemberBytes), MemberPacking::audio);
  unpack(state, packed);
}
BENCHMARK(BM_UnpackAudio)->Unit(benchmark::kMillisecond);

// A small member, as the game's start-up extracts: the fixed costs (window, tables) show.
void BM_UnpackSmallLz(benchmark::State& state) {
  static const PackedMember packed = pack(text_data(200000), MemberPacking::compressed);
  unpack(state, packed);
}
BENCHMARK(BM_UnpackSmallLz)->Unit(benchmark::kMicrosecond);

}  // namespace
