// The mixer's cost.
//   BM_MixVoices: mix_voices over one block with N sounding voices on a looped 16-bit sample at
//     steady levels (no ramps), fractional steps: the time per sounding voice-frame
//     (ns_per_voice_frame) is the hot loop's figure; the goal is at most 1.0 ns.
//   BM_RenderSong: a real song of the corpus mixed through mix_block from its start to its
//     wrap, as the game and xmtool --render mix it: realtime_x is seconds of audio per second
//     of CPU; the goal is at least 2,000. BM_RenderAllSongs: the same over all the songs at once.
//   BM_ConvertBlock: one block of float stereo to 16-bit words.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "audio/mixer.h"
#include "module/byte_stream.h"
#include "player/player.h"
#include "sequencer/tick_engine.h"
#include "support/corpus.h"

namespace {

// A looped sample of a few harmonics, as instruments are.
struct LoopedSample {
  std::vector<std::int16_t> data = std::vector<std::int16_t>(20008);
  Sample sample{};
  LoopedSample() {
    for (std::size_t i = 0; i < 20000; ++i) {
      const double t = static_cast<double>(i) / 20000.0 * 2.0 * 3.14159265358979 * 40.0;
      data[i] = static_cast<std::int16_t>(12000.0 * std::sin(t) + 4000.0 * std::sin(3.0 * t));
    }
    data[20000] = data[0];  // the loop guard
    sample = {data.data(), 20000, 0, 20000, 64, 0, 128, 16, LOOP_FORWARD, 0};
  }
};

void set_up_voices(Sample& sample, int count) {
  for (int v = 0; v < kVoiceCount; ++v) voices[static_cast<std::size_t>(v)] = Voice{};
  for (int v = 0; v < count; ++v) {
    Voice& voice = voices[static_cast<std::size_t>(v)];
    voice.sample = &sample;
    voice.direction = PlayDirection::forward;
    voice.position = static_cast<std::uint32_t>(v * 251);
    voice.step = v % 2;
    voice.stepFraction = 0x9E3779B9u * static_cast<std::uint32_t>(v + 1);  // 0.5 .. 2 frames a frame
    voice.leftLevel = voice.lastLeftLevel = 40 + v;
    voice.rightLevel = voice.lastRightLevel = 200 - v;
    voice.currentLeftLevel = voice.leftLevel * 256;
    voice.currentRightLevel = voice.rightLevel * 256;
  }
}

void BM_MixVoices(benchmark::State& state) {
  static LoopedSample looped;
  const int count = static_cast<int>(state.range(0));
  set_up_voices(looped.sample, count);
  alignas(16) static std::array<float, 2 * kBlockFrames> out{};
  for (auto _ : state) {
    mix_voices(out.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const double voice_frames = static_cast<double>(state.iterations()) * count * kBlockFrames;
  state.counters["ns_per_voice_frame"] =
      benchmark::Counter(voice_frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(64);

void BM_ConvertBlock(benchmark::State& state) {
  alignas(16) static std::array<float, 2 * kBlockFrames> in{};
  static std::array<std::uint32_t, kBlockFrames> out{};
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(static_cast<int>(i * 977) % 90000 - 45000) + 0.3f;
  for (auto _ : state) {
    convert_block(out.data(), in.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
}
BENCHMARK(BM_ConvertBlock);

// Mixes one pass of the song (to its wrap, at most ten minutes); returns the seconds of audio.
double render_once(ModuleContext* context) {
  reset_playing_state(context, 0);
  mixer_open();
  std::int64_t frames = 0;
  const std::int64_t most = std::int64_t{600} * kOutputRate;
  std::int32_t last_order = 0;
  while (frames < most) {
    mix_block(context);
    frames += kBlockFrames;
    if (context->orderPosition < last_order) break;
    last_order = context->orderPosition;
  }
  mixer_close();
  return static_cast<double>(frames) / kOutputRate;
}

void BM_RenderSong(benchmark::State& state, std::filesystem::path path) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  ByteStream stream{bytes};
  byte_stream_set_hooks();
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (context == nullptr) {
    state.SkipWithError("not loadable");
    return;
  }
  double seconds = 0;
  for (auto _ : state) seconds += render_once(context);
  state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  module_context_free(context);
}

// All the songs of the corpus, one pass each per iteration: realtime_x over the whole set.
void BM_RenderAllSongs(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> songs;
  for (const auto& path : corpus_files("xm/songs", ".xm")) songs.push_back(read_file_bytes(path));
  if (songs.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  std::vector<ModuleContext*> contexts;
  for (const auto& bytes : songs) {
    ByteStream stream{bytes};
    byte_stream_set_hooks();
    if (ModuleContext* context = module_context_create(&stream, nullptr)) contexts.push_back(context);
  }
  double seconds = 0;
  for (auto _ : state)
    for (ModuleContext* context : contexts) seconds += render_once(context);
  state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  for (ModuleContext* context : contexts) module_context_free(context);
}
BENCHMARK(BM_RenderAllSongs)->Unit(benchmark::kMillisecond);

// One benchmark per song of the corpus.
const bool kSongsRegistered = [] {
  for (const auto& path : corpus_files("xm/songs", ".xm")) {
    benchmark::RegisterBenchmark(("BM_RenderSong/" + path.filename().string()).c_str(), BM_RenderSong, path)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
