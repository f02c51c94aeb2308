// wave_tone: plays a test tone through the program's own wave-output interface
// (platform/wave_out.h) and thread interface (platform/thread.h), the way the music's output
// does: a ring of six 884-frame blocks filled before playback, then a thread at raised
// priority that polls the frames-played position every 5 ms and refills each block the device
// has left behind, handing it over through the ring (platform/wave_ring.h), the tone's phase
// running on without a seam. Left plays 440 Hz, right
// 660 Hz, so a recording shows the channel order. Prints the position as it goes and a
// summary; exit 0 when the position moved on, 1 when the device failed or stood still.
//   wave_tone [seconds]   the tone for that long (default 3)
//   wave_tone --restart   the device's life cycle instead: play, reset (the device has no
//                         position until it plays again), play again (the count starts over
//                         and moves), close without a reset first; exit 0 when each step
//                         behaved so
// The main thread opens, starts, waits and closes.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/output_format.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wave_out.h"
#include "platform/wave_ring.h"

namespace {

constexpr std::uint32_t kBlockFrames = 884;
constexpr std::uint32_t kBlockCount = 6;
constexpr std::uint32_t kRingFrames = kBlockFrames * kBlockCount;
constexpr std::uint32_t kBytesPerFrame = kOutputBytesPerFrame;
constexpr std::array<double, 2> kToneHz{440.0, 660.0};
constexpr double kAmplitude = 12000.0;

struct ToneState {
  std::array<std::int16_t, kRingFrames * 2> ring{};
  WaveRing handover;
  PlatformWaveOut* device = nullptr;
  std::uint64_t framesWritten = 0;  // the tone's running frame count: its phase
  std::uint64_t nextBlock = 0;      // counted from the start of playback
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> blocksRefilled{0};
  std::atomic<std::uint32_t> failedPolls{0};
};

ToneState g_tone;

void fill_next_block() {
  constexpr double kTwoPi = 6.283185307179586;
  const std::uint32_t place = static_cast<std::uint32_t>(g_tone.nextBlock % kBlockCount);
  for (std::uint32_t i = 0; i < kBlockFrames; ++i) {
    const double t = double(g_tone.framesWritten++) / kOutputRate;
    for (std::size_t channel = 0; channel < 2; ++channel) {
      g_tone.ring[(place * kBlockFrames + i) * 2 + channel] =
          static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(kTwoPi * kToneHz[channel] * t)));
    }
  }
  wave_ring_publish(g_tone.handover, g_tone.nextBlock++);
}

// The output thread: refill every block up to, not including, the one being played a lap on
// (starting again after the playing block when it fell behind).
void refill_behind_the_device(void*) {
  while (!g_tone.stop.load(std::memory_order_acquire)) {
    std::uint64_t frames = 0;
    if (wave_out_frames_played(g_tone.device, &frames)) {
      const std::uint64_t playing = frames / kBlockFrames;
      if (g_tone.nextBlock <= playing) g_tone.nextBlock = playing + 1;
      while (g_tone.nextBlock < playing + kBlockCount) {
        fill_next_block();
        g_tone.blocksRefilled.fetch_add(1, std::memory_order_relaxed);
      }
    } else {
      g_tone.failedPolls.fetch_add(1, std::memory_order_relaxed);
    }
    platform_sleep(5);
  }
}

// >>tone

// A fresh handover with the first lap written: what wave_out_play_looping is given.
WaveRing* fill_ring() {
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(g_tone.ring.data()), sizeof(g_tone.ring)};
  wave_ring_reset(g_tone.handover, bytes, kBytesPerFrame, kBlockFrames);
  g_tone.nextBlock = 0;
  for (std::uint32_t block = 0; block < kBlockCount; ++block) fill_next_block();
  return &g_tone.handover;
}

int play_tone(int seconds) {
  if (!wave_out_play_looping(g_tone.device, fill_ring())) {
    std::puts("wave_tone: the device refused the ring");
    return 1;
  }
  const std::uint32_t start = platform_tick_count();
  PlatformThread* thread = platform_thread_start(refill_behind_the_device, nullptr);
  if (thread == nullptr) std::puts("wave_tone: no output thread; the ring loops unrefilled");

  // The thread polls the device; this thread reads the counts the ring keeps.
  std::uint64_t bytes = 0;
  for (int tenth = 1; tenth <= seconds * 10; ++tenth) {
    platform_sleep(100);
    bytes = wave_ring_frames_played(g_tone.handover) * kBytesPerFrame;
    if (tenth % 5 == 0) std::printf("position %u ms %llu bytes\n", unsigned(platform_tick_count() - start), (unsigned long long)bytes);
  }
  const std::uint32_t elapsed = platform_tick_count() - start;
  g_tone.stop.store(true, std::memory_order_release);
  platform_thread_join(thread);
  bytes = wave_ring_frames_played(g_tone.handover) * kBytesPerFrame;
  wave_out_reset(g_tone.device);

  std::printf("played %llu bytes in %u ms (%.0f bytes per second; real time is %d), %u blocks refilled, %u failed polls, %llu late blocks\n",
              (unsigned long long)bytes, unsigned(elapsed), elapsed > 0 ? double(bytes) * 1000.0 / elapsed : 0.0,
              kOutputRate * kOutputBytesPerFrame, unsigned(g_tone.blocksRefilled.load()),
              unsigned(g_tone.failedPolls.load()), (unsigned long long)wave_ring_late_blocks(g_tone.handover));
  return bytes > 0 ? 0 : 1;
}

// >>restart

// The device's position in bytes, or 0xFFFFFFFF when it has none (reset). No thread polls here.
std::uint32_t position() {
  std::uint64_t frames = 0;
  if (!wave_out_frames_played(g_tone.device, &frames)) return 0xFFFFFFFF;
  return static_cast<std::uint32_t>(frames * kBytesPerFrame);
}

int restart_check() {
  if (!wave_out_play_looping(g_tone.device, fill_ring())) {
    std::puts("wave_tone: the device refused the ring");
    return 1;
  }
  platform_sleep(500);
  const std::uint32_t played = position();
  wave_out_reset(g_tone.device);
  const std::uint32_t reset_first = position();
  platform_sleep(300);
  const std::uint32_t reset_later = position();
  wave_out_reset(g_tone.device);  // a second reset does nothing
  const bool again = wave_out_play_looping(g_tone.device, fill_ring()) != 0;
  const std::uint32_t again_first = position();
  platform_sleep(300);
  const std::uint32_t again_later = position();
  const bool none_while_reset = reset_first == 0xFFFFFFFF && reset_later == 0xFFFFFFFF;
  std::printf("restart: %u bytes played, then %s while reset, then %u and %u after playing again\n",
              unsigned(played), none_while_reset ? "no position" : "a position", unsigned(again_first),
              unsigned(again_later));
  const bool ok = played > 0 && played != 0xFFFFFFFF && none_while_reset && again &&
                  again_first < played && again_later > again_first && again_later != 0xFFFFFFFF;
  std::puts(ok ? "restart: as it should" : "restart: WRONG");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool restart = argc > 1 && std::strcmp(argv[1], "--restart") == 0;
  const int seconds = argc > 1 && !restart ? std::atoi(argv[1]) : 3;
  if (seconds <= 0 || seconds > 600) {
    std::fputs("usage: wave_tone [seconds, 1 to 600] | --restart\n", stderr);
    return 2;
  }
  g_tone.device = wave_out_open(WaveFormat{});
  if (g_tone.device == nullptr) {
    std::puts("wave_tone: no wave-output device");
    return 1;
  }
  const int result = restart ? restart_check() : play_tone(seconds);
  wave_out_close(g_tone.device);  // after --restart it is still playing: close must stop it
  std::fflush(stdout);
  return result;
}
