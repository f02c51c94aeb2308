// The output: the wave device looping over the ring and the output thread that refills it, on
// the headless device, whose play position the test moves. The thread runs for real, so the
// tests wait for it (in real time, bounded) rather than assume when it polls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/mixer.h"
#include "support/player_fixture.h"

namespace {

constexpr std::uint32_t kBlockBytes = kBlockFrames * 4;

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

  headless_wave_advance(kBlockBytes);  // now at block 1: block 0 is refilled
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 1; }));
  EXPECT_EQ(player_heard_block(), 1);

  headless_wave_advance(3 * kBlockBytes);  // several blocks behind: all refilled up to block 4
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 4; }));
  EXPECT_EQ(player_heard_block(), 4);

  headless_wave_advance(3 * kBlockBytes);  // round the ring to block 1
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 1; }));
  EXPECT_EQ(player_heard_block(), 1);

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
  EXPECT_TRUE(player_output_thread_running());
  headless_wave_advance(kBlockBytes);
  EXPECT_TRUE(eventually([] { return mixer_block_index() == 1; })) << "still mixing";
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
  EXPECT_TRUE(player_output_thread_running());
  EXPECT_EQ(player_stop(context), 1);
  EXPECT_FALSE(player_output_thread_running());
}

}  // namespace
