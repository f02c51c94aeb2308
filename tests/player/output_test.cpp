// The output: the wave device looping over the ring and the output thread that refills it, on
// the headless device, whose play position the test moves; and what happens when the thread
// is late or stops (held through the thread's poll hook): the late blocks are counted, played
// as silence, and the music goes on in step after them. The thread runs for real, so the
// tests wait for it (in real time, bounded) rather than assume when it polls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "support/player_fixture.h"

namespace {

constexpr std::uint32_t kBlockBytes = kBlockFrames * 4;

std::uint64_t blocks_mixed() { return player_health().framesMixed / kBlockFrames; }

template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

std::atomic<int> faded_out_calls{0};
void count_faded_out() { faded_out_calls.fetch_add(1); }

class OutputTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    allow_device();
    faded_out_calls = 0;
  }
};

TEST_F(OutputTest, TheDeviceLoopsOverAFullRingAndTheThreadRefillsWhatItLeftBehind) {
  ModuleContext* context = load_module();
  ASSERT_EQ(player_start(context), 1);
  EXPECT_TRUE(headless_wave_playing());
  EXPECT_EQ(headless_wave_format().framesPerSecond, 44100u);
  EXPECT_EQ(headless_wave_format().channels, 2);
  EXPECT_EQ(headless_wave_format().bitsPerSample, 16);
  EXPECT_EQ(headless_wave_ring().size(), std::size_t{5304} * 4);
  EXPECT_EQ(player_output_buffer(), reinterpret_cast<const std::uint32_t*>(headless_wave_ring().data()));
  EXPECT_TRUE(player_output_thread_running());

  // The device plays block 0: nothing to refill yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(mixer_block_index(), 0);
  EXPECT_EQ(player_heard_block(), 0);

  EXPECT_EQ(blocks_mixed(), 6u);
  EXPECT_EQ(player_health().priority.kind, ThreadPriority::normal);  // what the headless thread reports

  headless_wave_advance(kBlockBytes);  // now at block 1: block 0 is refilled
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 1; }));
  EXPECT_EQ(player_heard_block(), 1);
  EXPECT_EQ(blocks_mixed(), 7u);

  headless_wave_advance(3 * kBlockBytes);  // several blocks behind: all refilled up to block 4
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 4; }));
  EXPECT_EQ(player_heard_block(), 4);

  headless_wave_advance(3 * kBlockBytes);  // round the ring to block 1
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 1; }));
  EXPECT_EQ(player_heard_block(), 1);
  EXPECT_EQ(player_health().framesPlayed, 7u * kBlockFrames);
  EXPECT_EQ(blocks_mixed(), 13u);
  EXPECT_EQ(player_health().lateBlocks, 0u);

  EXPECT_EQ(player_stop(context), 1);
  EXPECT_FALSE(headless_wave_open());
  EXPECT_FALSE(player_output_thread_running());
  EXPECT_EQ(player_output_buffer(), nullptr);
  EXPECT_EQ(player_stop(context), 1);
}

TEST_F(OutputTest, WithoutADeviceOrAThreadStartFailsAndLeavesNothingRunning) {
  ModuleContext* context = load_module();
  headless_refuse(HeadlessRefusal::thread_start);
  EXPECT_EQ(player_start(context), 0);
  EXPECT_FALSE(headless_wave_open()) << "a device without a thread would loop one ring for ever";
  EXPECT_FALSE(player_output_thread_running());
  EXPECT_EQ(player_stop(context), 1);

  headless_refuse(HeadlessRefusal::thread_start, false);
  headless_refuse(HeadlessRefusal::wave_open);
  EXPECT_EQ(player_start(context), 0);
  EXPECT_FALSE(player_output_thread_running());
  EXPECT_EQ(player_stop(context), 1);
}

TEST_F(OutputTest, AFinishedFadeOutIsReportedOnceAndTheMusicGoesOnSilently) {
  ModuleContext* context = load_module();
  install_test_stream_hooks(nullptr, count_faded_out);  // loading registers the plain hooks
  ASSERT_EQ(player_start(context), 1);
  player_set_fade_interval(10);
  player_set_global_volume(3);
  player_set_target_volume(0);
  // Each step needs 10 ms of the test's clock; the thread polls every 5 ms of real time.
  EXPECT_TRUE(eventually([] {
    headless_advance_clock(10);
    return faded_out_calls.load() == 1;
  }));
  EXPECT_EQ(context->globalVolume, 0);
  // The thread goes on refilling (only it mixes past the first lap), silently.
  headless_wave_advance(2 * kBlockBytes);
  EXPECT_TRUE(eventually([] { return blocks_mixed() == 8; })) << "still mixing";
  EXPECT_EQ(mixer_block_index(), 2);
  EXPECT_EQ(faded_out_calls.load(), 1);
  player_stop(context);
}

TEST_F(OutputTest, TheExitFadeReportsToNobodyAndTheThreadRunsUntilStopped) {
  ModuleContext* context = load_module();
  install_test_stream_hooks(nullptr, count_faded_out);  // loading registers the plain hooks
  ASSERT_EQ(player_start(context), 1);
  player_set_global_volume(2);
  // The exit fade clears the hook and waits; its sleeps move the test's clock, so the thread
  // sees the 50-ms steps come due.
  player_fade_out_and_wait();
  EXPECT_EQ(player_has_faded_out_hook(), 0);
  EXPECT_TRUE(eventually([&] {
    headless_advance_clock(50);
    return context->globalVolume.load() == 0;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(faded_out_calls.load(), 0);
  headless_wave_advance(kBlockBytes);
  EXPECT_TRUE(eventually([] { return blocks_mixed() == 7; })) << "the thread still refills";
  EXPECT_EQ(player_stop(context), 1);
  EXPECT_FALSE(player_output_thread_running());
}

// >>late and stopped

// The thread's poll hook holds it while a test asks.
std::atomic<bool> hold_thread{false};
std::atomic<bool> thread_held{false};
void hold_while_asked(std::uint64_t) {
  while (hold_thread.load()) {
    thread_held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_held = false;
}

// The device plays on its own reader thread, as SDL's callback does, and keeps what it played.
class LateOutputTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    allow_device();
    headless_wave_use_reader_thread(true);
    headless_wave_keep_capture(1 << 20);
    player_set_output_poll_hook(hold_while_asked);
    hold_thread = false;
  }
  void TearDown() override {
    hold_thread = false;
    for (ModuleContext* context : loaded) module_context_free(context);
    PlayerTest::TearDown();
    player_set_output_poll_hook(nullptr);
  }

  // A module whose every block differs: a looped noise sample of a prime length.
  ModuleContext* load_sounding_module() {
    XmModule module;
    module.channels = 2;
    module.add_pattern(64);
    module.set(0, 0, 0, {.note = 49, .instrument = 1});
    std::vector<std::int16_t> noise(7919);
    std::uint32_t seed = 12345;
    for (std::int16_t& value : noise) value = static_cast<std::int16_t>((seed = seed * 1103515245 + 12345) >> 16);
    module.instruments.resize(1);
    module.instruments[0].samples = {XmSample::of(noise, true).loop(1, 0, 7919)};
    ModuleContext* context = load_xm(module);
    EXPECT_NE(context, nullptr);
    loaded.push_back(context);
    return context;
  }

  // The first blocks of the song as the mixer makes them, without a device.
  static std::vector<std::uint8_t> song_blocks(ModuleContext* context, int count) {
    reset_playing_state(context, 0);
    mixer_open();
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < count; ++b) {
      const std::int32_t place = mixer_block_index();
      mix_block(context);
      const auto* block = reinterpret_cast<const std::uint8_t*>(mixer_ring().data() + place * kBlockFrames);
      bytes.insert(bytes.end(), block, block + kBlockBytes);
    }
    mixer_close();
    return bytes;
  }

  // Holds the thread (once it has got to its hook) while the device plays `blocks` blocks.
  static void play_with_the_thread_held(std::uint32_t blocks) {
    hold_thread = true;
    ASSERT_TRUE(eventually([] { return thread_held.load(); }));
    headless_wave_advance(blocks * kBlockBytes);
  }

  static bool caught_up() { return blocks_mixed() == player_health().framesPlayed / kBlockFrames + kRingBlocks; }

  // Lets the thread go and waits until it has mixed a lap ahead of the device again.
  static void release_the_thread() {
    hold_thread = false;
    ASSERT_TRUE(eventually(caught_up));
  }

  // Plays `blocks` blocks one at a time, letting the thread refill behind each.
  static void play_in_step(std::uint32_t blocks) {
    for (std::uint32_t b = 0; b < blocks; ++b) {
      headless_wave_advance(kBlockBytes);
      ASSERT_TRUE(eventually(caught_up));
    }
  }

  std::vector<ModuleContext*> loaded;
};

// Held for a lap, the thread finds the device in the block after the ones it had mixed: that
// block and every one the device entered past them are late, played as silence; then the song
// goes on from where it was, in step with the device again.
TEST_F(LateOutputTest, AThreadHeldBackLapsIsCountedLateForEachBlockItMissedAndTheSongResumesInStep) {
  const struct {
    std::uint32_t laps;
    std::uint64_t lateBlocks;  // those of the held laps past the mixed ones, and the one playing on release
  } cases[] = {{1, 1}, {2, 7}, {3, 13}};
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.laps << " laps");
    ModuleContext* context = load_sounding_module();
    const std::vector<std::uint8_t> song = song_blocks(context, 15);
    ASSERT_EQ(player_start(context), 1);
    play_in_step(2);  // blocks 0..7 are mixed
    play_with_the_thread_held(row.laps * kRingBlocks);
    EXPECT_EQ(player_health().lateBlocks, row.lateBlocks - 1);
    release_the_thread();
    play_in_step(8);
    EXPECT_EQ(player_health().lateBlocks, row.lateBlocks);

    std::vector<std::uint8_t> expected(song.begin(), song.begin() + 8 * kBlockBytes);
    expected.resize(expected.size() + row.lateBlocks * kBlockBytes, 0);
    expected.insert(expected.end(), song.begin() + 8 * kBlockBytes, song.end());
    const std::vector<std::uint8_t> captured = headless_wave_captured();
    ASSERT_EQ(captured.size(), expected.size());
    EXPECT_TRUE(captured == expected) << "first difference at block "
                                      << (std::mismatch(captured.begin(), captured.end(), expected.begin()).first - captured.begin()) / kBlockBytes;
    EXPECT_EQ(player_stop(context), 1);
  }
}

// A thread that stops for good: the device plays what it was given once, then silence, and
// counts every block after as late.
TEST_F(LateOutputTest, AStoppedThreadGivesSilenceAfterTheBlocksItWrote) {
  ModuleContext* context = load_sounding_module();
  const std::vector<std::uint8_t> song = song_blocks(context, 8);
  ASSERT_EQ(player_start(context), 1);
  play_in_step(2);
  play_with_the_thread_held(12);
  std::vector<std::uint8_t> expected = song;
  expected.resize(expected.size() + 6 * kBlockBytes, 0);
  EXPECT_TRUE(headless_wave_captured() == expected);
  EXPECT_EQ(player_health().lateBlocks, 6u);
  hold_thread = false;
  EXPECT_EQ(player_stop(context), 1);
}

}  // namespace
