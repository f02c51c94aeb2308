// Loader speed and memory: how long a real module and a worst-case hostile file take to load,
// and how many bytes one load allocates (the "bytes_allocated" counter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "module/byte_stream.h"
#include "player/player.h"

// Counts what operator new hands out while a load runs. (GCC cannot see that these deletes
// pair with the news below, which use malloc.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<std::size_t> allocated_bytes{0};
}
void* operator new(std::size_t size) {
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void run_loads(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  byte_stream_set_hooks();
  ByteStream bytes{file};
  std::size_t per_load = 0;
  for (auto _ : state) {
    const std::size_t before = allocated_bytes.load();
    ModuleContext* context = module_context_create(&bytes, nullptr);
    per_load = allocated_bytes.load() - before;
    benchmark::DoNotOptimize(context);
    module_context_free(context);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["bytes_allocated"] = static_cast<double>(per_load);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_LoadRealModule(benchmark::State& state) {
  const auto path = std::filesystem::path(QUORRBAL_CORPUS_DIR) / "xm/songs/libxmp__roadblas.xm";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    state.SkipWithError("no XM corpus");
    return;
  }
  run_loads(state, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}
BENCHMARK(BM_LoadRealModule);

// A 1 KB file that claims 256 patterns of 256 rows x 32 channels and a 4 GB sample: the
// patterns are allocated (the format allows them), the sample is refused.
void BM_LoadHostileSmallFile(benchmark::State& state) {
  std::vector<std::uint8_t> file(1024, 0);
  std::memcpy(file.data(), "Extended Module: ", 17);
  auto put16 = [&](std::size_t at, std::uint16_t v) { file[at] = std::uint8_t(v); file[at + 1] = std::uint8_t(v >> 8); };
  put16(58, 0x0104);  // the current layout: patterns first
  file[60] = 20;  // header size 20: the patterns start inside the order table
  put16(64, 256);  // song length
  put16(68, 32);   // channels
  put16(70, 256);  // patterns
  put16(72, 1);    // instruments
  for (std::size_t at = 80; at + 9 <= file.size(); at += 9) put16(at + 5, 256);  // rows
  run_loads(state, file);
}
BENCHMARK(BM_LoadHostileSmallFile);

}  // namespace
