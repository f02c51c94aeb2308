// The wave-output device and the output thread: the one file that calls the platform's wave
// device. The device loops over the mixer's ring; the thread, at raised priority, polls the
// device's position every 5 ms and re-mixes every block the device has left behind, up to the
// block it is playing, and drives the global-volume fades. player_start and player_stop
// (context.cpp) call output_open and output_close on the host thread; the thread's loop runs
// on the output thread.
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
constexpr std::uint64_t kRingBytes = std::uint64_t{kRingFrames} * kOutputBytesPerFrame;

// The device's byte count wraps at 2^32 (about 6.8 hours); counted on in 64 bits, the ring
// position it gives does not jump when it wraps.
struct PlayedBytes {
  std::uint32_t last = 0;
  std::uint64_t total = 0;

  std::int32_t playing_block(PlatformWaveOut* device) {
    std::uint32_t bytes = last;
    if (wave_out_bytes_played(device, &bytes)) {  // a failed query keeps the last values
      total += static_cast<std::uint32_t>(bytes - last);
      last = bytes;
    }
    const std::uint64_t ring_byte = total % kRingBytes;
    return static_cast<std::int32_t>(ring_byte / kOutputBytesPerFrame / kBlockFrames);
  }
};

// Re-mixes every block from the block index up to (not including) the playing block. A block
// the host holds the gate for is left for the next poll.
void refill(std::int32_t playing) {
  while (mixer_block_index() != playing) {
    if (!output_begin_block()) return;
    mix_block(player_state.mixing);
    const std::int32_t heard = player_state.heardBlock.load(std::memory_order_relaxed) + 1;
    player_state.heardBlock.store(heard == kRingBlocks ? 0 : heard, std::memory_order_relaxed);
    output_end_block();
  }
}

bool stop_requested() { return player_state.stopRequest.load(std::memory_order_acquire); }

// Refills and fades until a fade-out has finished or a stop is asked for.
void poll_until_faded_out(PlayedBytes& played) {
  while (player_state.fadeEnded.load(std::memory_order_relaxed) == 0 && !stop_requested()) {
    refill(played.playing_block(player_state.device));
    platform_sleep(kPollMs);
    if (player_fade_step(player_fade_interval())) player_state.fadeEnded.store(2, std::memory_order_relaxed);
  }
}

void output_thread(void*) {
  PlayedBytes played;
  while (!stop_requested()) {
    poll_until_faded_out(played);
    if (player_state.fadeEnded.load(std::memory_order_relaxed) > 1) {
      notify_faded_out();
      player_state.fadeEnded.store(0, std::memory_order_relaxed);
    }
    platform_sleep(kPollMs);
  }
  player_state.threadEnded.store(true, std::memory_order_release);
}

void close_device() {
  wave_out_close(player_state.device);  // resets it first: it lets go of the ring
  player_state.device = nullptr;
}

}  // namespace

int output_open() {
  const WaveFormat format{static_cast<std::uint32_t>(kOutputRate), kOutputChannels, kOutputBitsPerSample};
  player_state.device = wave_out_open(format);
  if (player_state.device == nullptr) return 0;
  for (std::int32_t b = 0; b < kRingBlocks; ++b) mix_block(player_state.mixing);
  const std::span<std::uint32_t> ring = mixer_ring();
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(ring.data()), ring.size_bytes()};
  if (!wave_out_play_looping(player_state.device, bytes)) {
    close_device();
    return 0;
  }
  player_state.stopRequest.store(false, std::memory_order_release);
  player_state.fadeEnded.store(0, std::memory_order_relaxed);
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
