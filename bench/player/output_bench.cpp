// The output thread's own cost per second of music.
//   BM_OutputThreadSecondOfMusic: the player's real output thread keeps a real song of the
//     corpus playing on the headless wave device, which this thread plays a block at a time at
//     real-time pace (a block every 20 ms) and otherwise sleeps. An iteration is one second of
//     music; the CPU time is the whole process's, so it is the output thread's wake-ups (a poll
//     every 5 ms, polls_per_second) and its refill work (50 blocks mixed a second), plus this
//     thread's few advances. The CPU column over the Time column (about 1000 ms) is the share of
//     one core the output costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/mixer.h"
#include "module/byte_stream.h"
#include "platform/headless/headless.h"
#include "player/output.h"
#include "player/player.h"
#include "support/corpus.h"

namespace {

constexpr int kBlocksPerSecond = kOutputRate / kBlockFrames + 1;  // 50
constexpr auto kBlockTime = std::chrono::microseconds(1000000 / kBlocksPerSecond);

std::atomic<std::uint64_t> polls{0};
void count_poll(std::uint64_t) { polls.fetch_add(1, std::memory_order_relaxed); }

void BM_OutputThreadSecondOfMusic(benchmark::State& state) {
  const auto songs = corpus_files("xm/songs", ".xm");
  if (songs.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  const std::vector<std::uint8_t> bytes = read_file_bytes(songs.front());
  headless_reset();
  byte_stream_set_hooks();
  ByteStream stream{bytes};
  ModuleContext* context = module_context_create(&stream, nullptr);
  player_set_output_poll_hook(count_poll);
  if (context == nullptr || !player_start(context)) {
    state.SkipWithError("the song does not play");
    module_context_free(context);
    return;
  }
  polls = 0;
  for (auto _ : state) {
    auto next = std::chrono::steady_clock::now();
    for (int block = 0; block < kBlocksPerSecond; ++block) {
      headless_wave_advance(kBlockFrames * kOutputBytesPerFrame);
      std::this_thread::sleep_until(next += kBlockTime);
    }
  }
  const PlayerHealth health = player_health();
  state.counters["polls_per_second"] = static_cast<double>(polls.load()) / static_cast<double>(state.iterations());
  state.counters["late_blocks"] = static_cast<double>(health.lateBlocks);
  player_set_output_poll_hook(nullptr);
  module_context_free(context);
}
BENCHMARK(BM_OutputThreadSecondOfMusic)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
