// Contexts and control: playing-state reset, start/stop/switch, volumes and fades, position
// queries and song progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/mixer.h"
#include "module/channel.h"
#include "support/player_fixture.h"

namespace {

int faded_out_calls = 0;
int song_end_calls = 0;
void count_faded_out() { ++faded_out_calls; }
void count_song_end() { ++song_end_calls; }

// Mixes one block that ends at the given position and makes it the heard one, as the output
// thread would.
void set_heard(ModuleContext* context, std::uint8_t order, std::uint8_t row, std::int32_t elapsed_ms) {
  ASSERT_EQ(mixer_is_open(), 1);
  player_hold_mixer();
  const std::int32_t block = mixer_block_index();
  context->framesLeftInTick = 1 << 30;  // no tick falls inside the block
  context->orderPosition = order;
  context->row = row;
  context->elapsedMs = elapsed_ms - 20;  // a block adds 20 ms
  mix_block(context);
  player_state.heardBlock.store(block);
  player_release_mixer();
}

using ControlTest = PlayerTest;

TEST_F(ControlTest, StartResetsThePlayingStateEvenWithoutADevice) {
  ModuleContext* context = load_module(4, 6);
  voices[70].frequency = 1234;
  channels[3].voice = nullptr;
  context->row = 9;
  context->globalVolume = 3;
  EXPECT_EQ(player_start(context), 0);  // no device: fails after the reset
  EXPECT_EQ(player_current_context(), context);
  EXPECT_EQ(player_mixing_context(), context);
  EXPECT_EQ(player_fade_interval(), 30);
  EXPECT_EQ(voices[70].frequency, 0);
  EXPECT_EQ(voices[70].index, 70);
  EXPECT_EQ(voices[70].step, 1);
  EXPECT_EQ(channels[3].voice, &voices[3]);
  EXPECT_EQ(context->row, 0);
  EXPECT_EQ(context->nextRow, -1);
  EXPECT_EQ(context->nextOrder, -1);
  EXPECT_EQ(context->speed, 5);
  EXPECT_EQ(context->bpm, 125);
  EXPECT_EQ(context->framesPerTick, 882);
  EXPECT_EQ(context->globalVolume, 64);
  EXPECT_EQ(context->targetGlobalVolume, 64);
  EXPECT_EQ(player_stop(context), 1);
  EXPECT_EQ(player_mixing_context(), nullptr);
  EXPECT_EQ(player_stop(context), 1);  // twice is harmless
  EXPECT_EQ(player_stop(nullptr), 0);
  EXPECT_EQ(player_start(nullptr), 0);
}

TEST_F(ControlTest, SwitchFadesTheNewModuleIn) {
  allow_device();
  ModuleContext* first = load_module(2, 4);
  ModuleContext* second = load_module(3, 8);
  ASSERT_EQ(player_start(first), 1);
  player_set_fade_interval(1 << 30);  // keeps the output thread's fade steps out of the way
  EXPECT_EQ(player_switch_context(second), 8);
  EXPECT_EQ(player_current_context(), second);
  EXPECT_EQ(player_mixing_context(), second);
  EXPECT_EQ(second->globalVolume, 1);
  EXPECT_EQ(second->targetGlobalVolume, 64);
  EXPECT_EQ(channels[7].voice, &voices[7]);
  EXPECT_EQ(player_switch_context(nullptr), 0);
}

TEST_F(ControlTest, FreeingTheCurrentContextLeavesNoneCurrent) {
  allow_device();
  ModuleContext* context = load_module();
  ASSERT_EQ(player_start(context), 1);
  forget(context);
  EXPECT_EQ(module_context_free(context), 1);
  EXPECT_EQ(player_current_context(), nullptr);
  EXPECT_EQ(player_mixing_context(), nullptr);
  EXPECT_EQ(mixer_is_open(), 0);
  EXPECT_EQ(player_output_buffer(), nullptr);
  // Every control operation now works on nothing.
  EXPECT_EQ(player_set_target_volume(10), 64);
  player_set_global_volume(10);
  player_nudge_target_volume(1);
  player_fade_out_and_wait();
  EXPECT_EQ(player_fade_step(0), 0);
  EXPECT_EQ(player_query('o'), 0);
  EXPECT_EQ(player_heard_time(), 0);
  EXPECT_EQ(player_song_progress(), 0);
  EXPECT_EQ(module_context_free(nullptr), 0);
}

TEST_F(ControlTest, VolumeControls) {
  ModuleContext* context = load_module();
  player_start(context);
  EXPECT_EQ(player_set_target_volume(128), 64);
  player_nudge_target_volume(1);
  EXPECT_EQ(context->targetGlobalVolume, 128);
  player_set_target_volume(0);
  player_nudge_target_volume(0);
  EXPECT_EQ(context->targetGlobalVolume, 0);
  player_nudge_target_volume(1);
  EXPECT_EQ(context->targetGlobalVolume, 1);
  EXPECT_EQ(player_set_target_volume(500), 1);
  EXPECT_EQ(context->targetGlobalVolume, 128);  // kept inside the fade range
  player_set_global_volume(-4);
  EXPECT_EQ(context->globalVolume, 0);
}

TEST_F(ControlTest, FadeStepsMoveOneUnitPerInterval) {
  ModuleContext* context = load_module();
  player_start(context);
  player_set_target_volume(62);
  headless_set_tick_count(200000);
  EXPECT_EQ(player_fade_step(50), 0);
  EXPECT_EQ(context->globalVolume, 63);
  headless_advance_clock(20);  // too soon
  player_fade_step(50);
  EXPECT_EQ(context->globalVolume, 63);
  headless_advance_clock(30);
  player_fade_step(50);
  EXPECT_EQ(context->globalVolume, 62);
  headless_advance_clock(50);
  player_fade_step(50);  // at the target: nothing, and the step time stays
  player_set_target_volume(64);
  player_fade_step(50);
  EXPECT_EQ(context->globalVolume, 63);
}

TEST_F(ControlTest, FadeReportsReachingZeroOnlyToAFadedOutHook) {
  ModuleContext* context = load_module();
  player_start(context);
  player_set_global_volume(1);
  player_set_target_volume(0);
  headless_advance_clock(1000);
  EXPECT_EQ(player_fade_step(10), 0);  // no hook registered
  EXPECT_EQ(context->globalVolume, 0);

  install_test_stream_hooks(nullptr, count_faded_out);
  player_set_global_volume(1);
  headless_advance_clock(1000);
  EXPECT_EQ(player_fade_step(10), 1);
  headless_advance_clock(1000);
  EXPECT_EQ(player_fade_step(10), 0);  // already at the target
}

TEST_F(ControlTest, FadeOutAndWaitIsBoundedWithoutAnOutputThread) {
  ModuleContext* context = load_module();
  player_start(context);
  install_test_stream_hooks(nullptr, count_faded_out);
  const std::uint32_t before = platform_tick_count();
  player_fade_out_and_wait();
  EXPECT_EQ(platform_tick_count(), before);  // nothing could lower the volume: no wait
  EXPECT_EQ(context->targetGlobalVolume, 0);
  EXPECT_EQ(player_fade_interval(), 50);
  EXPECT_EQ(player_has_faded_out_hook(), 0);

  // A thread that runs but never fades (stuck device) still cannot hold the host forever.
  player_set_global_volume(64);
  player_state.threadStarted = true;
  player_state.threadEnded = false;
  player_fade_out_and_wait();
  EXPECT_LE(platform_tick_count() - before, 64u * 50 + 1000 + 200);
  player_state.threadStarted = false;
  player_state.threadEnded = true;
}

TEST_F(ControlTest, QueriesReportTheHeardBlock) {
  allow_device();
  ModuleContext* context = load_module(10);
  EXPECT_EQ(player_heard_order(1), 0);  // no table yet
  ASSERT_EQ(player_start(context), 1);
  set_heard(context, 7, 33, 1500);
  EXPECT_EQ(player_heard_order(1), 7);
  EXPECT_EQ(player_heard_order(0), 0);
  EXPECT_EQ(player_heard_row(1), 33);
  EXPECT_EQ(player_heard_time(), 1500);
  context->orderPosition = 4;
  EXPECT_EQ(player_query('o'), 4);
  EXPECT_EQ(player_query('x'), 10);
}

TEST_F(ControlTest, SongProgressAndItsEnd) {
  allow_device();
  ModuleContext* context = load_module(10);
  ASSERT_EQ(player_start(context), 1);
  set_heard(context, 5, 32, 1000);
  EXPECT_EQ(player_song_progress(), 55);  // order weight 10, row weight 10 / 64

  install_test_stream_hooks(nullptr, nullptr, count_song_end);
  set_heard(context, 9, 63, 90000);  // 99 %, but not yet 90 s in
  EXPECT_EQ(player_song_progress(), 99);
  EXPECT_EQ(song_end_calls, 0);
  set_heard(context, 0, 0, 90001);  // wrapped round after 90 s
  EXPECT_EQ(player_song_progress(), 0);
  EXPECT_EQ(song_end_calls, 1);

  install_test_stream_hooks(nullptr, count_faded_out, count_song_end);
  set_heard(context, 9, 60, 95000);
  player_song_progress();
  EXPECT_EQ(song_end_calls, 1);  // a fade-out is started instead
  EXPECT_EQ(context->targetGlobalVolume, 0);
  EXPECT_EQ(player_fade_interval(), 24);
}

// The output thread takes the gate around each block; a switch must never reset the tables
// in the middle of one. A stand-in for the thread looks at the mixing context and a channel at
// the start and at the end of each block: they must not change inside it (ThreadSanitizer also
// checks the accesses).
TEST_F(ControlTest, SwitchWaitsForTheBlockBeingMixed) {
  ModuleContext* first = load_module(2, 4);
  ModuleContext* second = load_module(2, 4);
  player_start(first);
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::atomic<int> changed_inside{0};
  std::thread mixer([&] {
    while (!done.load()) {
      if (!output_begin_block()) continue;
      ModuleContext* mixing = player_mixing_context();
      channels[0].voice->position += 1;  // a reset in between would zero it
      const std::uint32_t position = channels[0].voice->position;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (player_mixing_context() != mixing || channels[0].voice->position != position) changed_inside.fetch_add(1);
      blocks.fetch_add(1);
      output_end_block();
      std::this_thread::sleep_for(std::chrono::microseconds(20));  // between blocks, as the thread's polls are
    }
  });
  for (int i = 0; i < 100; ++i) {
    player_switch_context(i % 2 ? first : second);
    if (i % 10 == 0) {  // let a block run between every ten switches
      const int seen = blocks.load();
      while (blocks.load() == seen) std::this_thread::yield();
    }
  }
  done = true;
  mixer.join();
  EXPECT_GE(blocks.load(), 10);
  EXPECT_EQ(changed_inside.load(), 0);
}

// A hook that runs inside a block (post-mix) may use the control operations without waiting
// for its own block to end.
TEST_F(ControlTest, ControlFromInsideABlockDoesNotWaitForItself) {
  ModuleContext* context = load_module(3);
  player_start(context);
  context->orderPosition = 2;
  std::thread mixer([] {
    ASSERT_EQ(output_begin_block(), 1);
    EXPECT_EQ(player_query('o'), 2);
    EXPECT_EQ(player_switch_context(player_current_context()), 4);
    output_end_block();
  });
  mixer.join();
  EXPECT_EQ(player_state.mixGate.load(), kMixGateOpen);
}

}  // namespace
