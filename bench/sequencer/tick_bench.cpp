// The sequencer's cost per second of audio on a busy 32-channel module: every cell of every
// channel carries a note or an effect, and the instrument runs both envelopes and an
// auto-vibrato. One iteration is one second of audio (44100 frames of ticks), so the time per
// iteration, and the "share" counter (CPU seconds per iteration), is the sequencer's share of
// that second: the goal is below 10 ms (1%).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "module/module.h"
#include "player/player.h"
#include "sequencer/tick_engine.h"

namespace {

constexpr int kRows = 64;

// The module, built in memory and owned here (not through the loader).
struct BusyModule {
  std::unique_ptr<ModuleContext> context = std::make_unique<ModuleContext>();
  std::vector<PatternCell> cells = std::vector<PatternCell>(kRows * kMaxChannels);
  std::vector<std::int16_t> data = std::vector<std::int16_t>(4008);
  Sample sample{};
  Pattern pattern{};
  Instrument instrument{};

  BusyModule() {
    sample = {data.data(), 4000, 1000, 3000, 64, 0, 128, 16, LOOP_FORWARD, 0};
    instrument.sampleCount = 1;
    instrument.samples.fill(&emptySample);
    instrument.samples[0] = &sample;
    instrument.volumeEnvelope[0] = {0, 64};
    instrument.volumeEnvelope[1] = {40, 20};
    instrument.volumeEnvelope[2] = {80, 48};
    instrument.volumePointCount = 3;
    instrument.volumeType = ENVELOPE_ON | ENVELOPE_LOOP;
    instrument.volumeLoopStart = 1;
    instrument.volumeLoopEnd = 2;
    instrument.panningEnvelope[0] = {0, 0};
    instrument.panningEnvelope[1] = {30, 64};
    instrument.panningPointCount = 2;
    instrument.panningType = ENVELOPE_ON;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 4;
    instrument.fadeout = 256;
    fill_cells();
    pattern = {kRows, cells.data()};
    ModuleContext& m = *context;
    m.patterns = &pattern;
    m.instruments = &instrument;
    m.patternCount = 1;
    m.usedPatternCount = 1;
    m.instrumentCount = 1;
    m.songLength = 1;
    m.channelCount = kMaxChannels;
    m.flags = MODULE_LINEAR_FREQUENCIES;
    m.defaultSpeed = 6;
    m.defaultBpm = 125;
    m.initialGlobalVolume = 64;
    m.tickFunction = player_tick;
  }

  // A note every fourth row; the rows between keep vibrato, slides, arpeggio and portamento
  // running on the other ticks.
  void fill_cells() {
    constexpr std::array<std::array<std::uint8_t, 2>, 6> kRunning = {
        {{0x4, 0x48}, {0xA, 0x02}, {0x0, 0x37}, {0x1, 0x02}, {0x6, 0x10}, {0x7, 0x44}}};
    for (int row = 0; row < kRows; row++) {
      for (int c = 0; c < kMaxChannels; c++) {
        PatternCell& cell = cells[static_cast<std::size_t>(row * kMaxChannels + c)];
        const auto& running = kRunning[static_cast<std::size_t>((row + c) % kRunning.size())];
        cell.effect = running[0];
        cell.param = running[1];
        if ((row + c) % 4 == 0) {
          cell.note = static_cast<std::uint8_t>(25 + (row + c) % 48);
          cell.instrument = 1;
          cell.volume = 0x40;
        }
      }
    }
  }
};

void BM_SequencerOneSecondOf32Channels(benchmark::State& state) {
  BusyModule module;
  ModuleContext* ctx = module.context.get();
  reset_playing_state(ctx, 0);
  for (auto _ : state) {
    for (std::int64_t frames = 0; frames < kOutputRate; frames += ctx->framesPerTick) {
      player_tick(ctx);
    }
    benchmark::ClobberMemory();
  }
  state.counters["share"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_SequencerOneSecondOf32Channels)->Unit(benchmark::kMicrosecond);

}  // namespace
