// The wave-output device and the output thread: the one file that calls the platform's wave
// device. The device loops over the mixer's ring; the thread, at raised priority, polls the
// device's position every 5 ms and re-mixes every block the device has left behind, up to the
// block it is playing, and drives the global-volume fades. player_start and player_stop
// (context.cpp) call output_open and output_close on the host thread; the thread's loop runs
// on the output thread.
//
// Blocks are counted from the start of playback in 64 bits (block n lives in ring block
// n % kRingBlocks), both the device's (frames played / kBlockFrames) and the thread's next one
// to mix. The ring (platform/wave_ring.h) hands each block over: the device plays a block only
// when it was written for that lap, silence otherwise, and counts it late. When the thread
// finds the device already in or past the next block to mix, it was late: it carries on
// mixing ahead of the device again, from the block after the one playing, and the song goes
// on from where it was.
#include <atomic>
#include <cstdint>

#include "audio/mixer.h"
#include "base/output_format.h"
#include "module/hooks.h"
#include "platform/clock.h"
#include "player/internal.h"
#include "player/output.h"
#include "player/player.h"

namespace {

constexpr std::uint32_t kPollMs = 5;
constexpr std::uint32_t kStopPollMs = 10;

// Mixes block number `block` into its ring block and hands it to the device.
void mix_and_publish(std::uint64_t block) {
  mix_block(player_state.mixing);
  wave_ring_publish(player_state.ring, block);
  player_state.blocksMixed.store(block + 1, std::memory_order_relaxed);
}

// Re-mixes every block from the next one up to (not including) the playing block's place a
// lap on. A block the host holds the gate for is left for the next poll.
void refill(std::uint64_t& next, std::uint64_t frames_played) {
  const std::uint64_t playing = frames_played / kBlockFrames;
  if (next <= playing) {  // the device has run into blocks not mixed for their lap
    next = playing + 1;
    mixer_skip_to_block(static_cast<std::int32_t>(next % kRingBlocks));
  }
  while (next < playing + kRingBlocks) {
    if (!output_begin_block()) break;
    mix_and_publish(next++);
    output_end_block();
  }
  player_state.heardBlock.store(static_cast<std::int32_t>(playing % kRingBlocks), std::memory_order_relaxed);
}

bool stop_requested() { return player_state.stopRequest.load(std::memory_order_acquire); }

// Refills and fades until a fade-out has finished or a stop is asked for. A failed position
// query keeps the last position.
void poll_until_faded_out(std::uint64_t& next, std::uint64_t& frames_played) {
  while (player_state.fadeEnded.load(std::memory_order_relaxed) == kNoFadeOutToReport && !stop_requested()) {
    if (OutputPollHook hook = player_state.pollHook.load(std::memory_order_acquire)) hook(frames_played);
    wave_out_frames_played(player_state.device, &frames_played);
    refill(next, frames_played);
    platform_sleep(kPollMs);
    if (player_fade_step(player_fade_interval())) player_state.fadeEnded.store(kFadeOutToReport, std::memory_order_relaxed);
  }
}

void output_thread(void*) {
  std::uint64_t next = kRingBlocks;  // the first lap was mixed before the device started
  std::uint64_t frames_played = 0;
  while (!stop_requested()) {
    poll_until_faded_out(next, frames_played);
    if (player_state.fadeEnded.load(std::memory_order_relaxed) == kFadeOutToReport) {
      notify_faded_out();
      player_state.fadeEnded.store(kNoFadeOutToReport, std::memory_order_relaxed);
    }
    platform_sleep(kPollMs);
  }
  player_state.threadEnded.store(true, std::memory_order_release);
}

void close_device() {
  wave_out_close(player_state.device);  // resets it first: it lets go of the ring
  player_state.device = nullptr;
}

// The first lap, mixed and handed over before the device starts.
void fill_ring() {
  const std::span<std::uint32_t> ring = mixer_ring();
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(ring.data()), ring.size_bytes()};
  wave_ring_reset(player_state.ring, bytes, kOutputBytesPerFrame, kBlockFrames);
  player_state.blocksMixed.store(0, std::memory_order_relaxed);
  for (std::uint64_t block = 0; block < kRingBlocks; ++block) mix_and_publish(block);
}

}  // namespace

int output_open() {
  const WaveFormat format{static_cast<std::uint32_t>(kOutputRate), kOutputChannels, kOutputBitsPerSample};
  player_state.device = wave_out_open(format);
  if (player_state.device == nullptr) return 0;
  fill_ring();
  if (!wave_out_play_looping(player_state.device, &player_state.ring)) {
    close_device();
    return 0;
  }
  player_state.stopRequest.store(false, std::memory_order_release);
  player_state.fadeEnded.store(kNoFadeOutToReport, std::memory_order_relaxed);
  player_state.threadEnded.store(false, std::memory_order_release);
  player_state.thread = platform_thread_start(output_thread, nullptr);
  if (player_state.thread == nullptr) {  // no thread to keep the ring fresh: no sound at all
    player_state.threadEnded.store(true, std::memory_order_release);
    close_device();
    return 0;
  }
  player_state.threadStarted = true;
  return 1;
}

void output_close() {
  if (player_state.threadStarted) {
    while (!player_state.threadEnded.load(std::memory_order_acquire)) platform_sleep(kStopPollMs);
    player_state.lastGrant = platform_thread_priority(player_state.thread);
    platform_thread_join(player_state.thread);
    player_state.thread = nullptr;
    player_state.threadStarted = false;
  }
  if (player_state.device != nullptr) close_device();
}

std::uint32_t* player_output_buffer() {
  const std::span<std::uint32_t> ring = mixer_ring();
  return ring.empty() ? nullptr : ring.data();
}

void player_set_output_poll_hook(OutputPollHook hook) { player_state.pollHook.store(hook, std::memory_order_release); }

PlayerHealth player_health() {
  PlayerHealth health;
  health.framesPlayed = wave_ring_frames_played(player_state.ring);
  health.framesMixed = player_state.blocksMixed.load(std::memory_order_relaxed) * kBlockFrames;
  health.lateBlocks = wave_ring_late_blocks(player_state.ring);
  health.priority = player_state.thread != nullptr ? platform_thread_priority(player_state.thread) : player_state.lastGrant;
  return health;
}
