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

#include "player/hooks.h"
#include "player/player.h"

// Counts what operator new hands out while a load runs. (GCC cannot see that these deletes
// pair with the news below, which use malloc.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<size_t> allocated_bytes{0};
}
void* operator new(size_t size) {
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

struct Bytes {
  std::vector<uint8_t> data;
  int64_t position = 0;
};

void* open_bytes(void* descriptor) { return descriptor; }
void close_bytes(void* handle) { static_cast<Bytes*>(handle)->position = 0; }
void read_bytes(void* buffer, int32_t count, void* handle) {
  auto* b = static_cast<Bytes*>(handle);
  const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(b->data.size()) - b->position, 0, count);
  if (n > 0) std::memcpy(buffer, b->data.data() + b->position, static_cast<size_t>(n));
  b->position += n;
}
void* seek_bytes(void* handle, int32_t offset, int32_t origin) {
  auto* b = static_cast<Bytes*>(handle);
  const int64_t size = static_cast<int64_t>(b->data.size());
  const int64_t base = origin == SEEK_FROM_CURRENT ? b->position : origin == SEEK_FROM_END ? size : 0;
  b->position = std::clamp<int64_t>(base + offset, 0, size);
  return handle;
}
int32_t tell_bytes(void* handle) { return static_cast<int32_t>(static_cast<Bytes*>(handle)->position); }

void run_loads(benchmark::State& state, Bytes& bytes) {
  player_set_hooks(open_bytes, close_bytes, read_bytes, seek_bytes, tell_bytes, nullptr, nullptr, nullptr);
  size_t perLoad = 0;
  for (auto _ : state) {
    const size_t before = allocated_bytes.load();
    ModuleContext* context = module_context_create(&bytes, nullptr);
    perLoad = allocated_bytes.load() - before;
    benchmark::DoNotOptimize(context);
    module_context_free(context);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.data.size());
  state.counters["bytes_allocated"] = static_cast<double>(perLoad);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.data.size()));
}

void BM_LoadRealModule(benchmark::State& state) {
  const auto path = std::filesystem::path(QUORRBAL_CORPUS_DIR) / "xm/songs/libxmp__roadblas.xm";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    state.SkipWithError("no XM corpus");
    return;
  }
  Bytes bytes{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  run_loads(state, bytes);
}
BENCHMARK(BM_LoadRealModule);

// A 1 KB file that claims 256 patterns of 256 rows x 32 channels and a 4 GB sample: the
// patterns are allocated (the format allows them), the sample is refused.
void BM_LoadHostileSmallFile(benchmark::State& state) {
  Bytes bytes{std::vector<uint8_t>(1024, 0)};
  std::memcpy(bytes.data.data(), "Extended Module: ", 17);
  auto put16 = [&](size_t at, uint16_t v) { bytes.data[at] = uint8_t(v); bytes.data[at + 1] = uint8_t(v >> 8); };
  bytes.data[60] = 20;   // header size 20: the patterns start inside the order table
  put16(64, 256);        // song length
  put16(68, 32);         // channels
  put16(70, 256);        // patterns
  put16(72, 1);          // instruments
  for (size_t at = 80; at + 9 <= bytes.data.size(); at += 9) put16(at + 5, 256);  // rows
  run_loads(state, bytes);
}
BENCHMARK(BM_LoadHostileSmallFile);

}  // namespace
