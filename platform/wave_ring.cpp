// The block-by-block handover of the wave ring (see wave_ring.h). wave_ring_reset runs before
// playback, wave_ring_publish on the writing thread, wave_ring_play on the device's thread,
// wave_ring_note_bytes_played on the thread that polls a device reading the ring by itself.
#include "platform/wave_ring.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

std::size_t place_of(const WaveRing& ring, std::uint64_t block) {
  return static_cast<std::size_t>(block % static_cast<std::uint64_t>(ring.blockCount));
}

// The device reaches a block: it sounds when the ring block holds it for this lap. Decided once
// per block, so a block written while the device is already in it stays silent to its end.
void enter_block(WaveRing& ring, std::uint64_t block) {
  if (block == ring.deviceBlock) return;
  ring.deviceBlock = block;
  ring.deviceBlockSounds = ring.holds[place_of(ring, block)].load(std::memory_order_acquire) == block + 1;
  if (!ring.deviceBlockSounds) ring.lateBlocks.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

int wave_ring_reset(WaveRing& ring, std::span<const std::uint8_t> bytes, std::int32_t frame_bytes,
                    std::int32_t block_frames) {
  for (auto& held : ring.holds) held.store(0, std::memory_order_relaxed);
  ring.framesPlayed.store(0, std::memory_order_relaxed);
  ring.lateBlocks.store(0, std::memory_order_relaxed);
  ring.deviceBlock = kNoBlock;
  ring.deviceBlockSounds = false;
  ring.lastDeviceBytes = 0;
  const std::size_t block_bytes = frame_bytes > 0 && block_frames > 0 ? std::size_t(frame_bytes) * std::size_t(block_frames) : 0;
  const std::size_t count = block_bytes > 0 ? bytes.size() / block_bytes : 0;
  if (count == 0 || count > kWaveRingMaxBlocks || count * block_bytes != bytes.size()) {
    ring.bytes = {};
    ring.frameBytes = ring.blockFrames = ring.blockCount = 0;
    return 0;
  }
  ring.bytes = bytes;
  ring.frameBytes = frame_bytes;
  ring.blockFrames = block_frames;
  ring.blockCount = static_cast<std::int32_t>(count);
  return 1;
}

void wave_ring_publish(WaveRing& ring, std::uint64_t block) {
  if (ring.blockCount == 0) return;
  ring.holds[place_of(ring, block)].store(block + 1, std::memory_order_release);
}

std::uint64_t wave_ring_frames_played(const WaveRing& ring) { return ring.framesPlayed.load(std::memory_order_acquire); }

std::uint64_t wave_ring_late_blocks(const WaveRing& ring) { return ring.lateBlocks.load(std::memory_order_relaxed); }

void wave_ring_play(WaveRing& ring, std::span<std::uint8_t> out) {
  if (ring.blockCount == 0) {
    std::memset(out.data(), 0, out.size());
    return;
  }
  const auto block_frames = static_cast<std::uint64_t>(ring.blockFrames);
  const auto frame_bytes = static_cast<std::size_t>(ring.frameBytes);
  std::uint64_t played = ring.framesPlayed.load(std::memory_order_relaxed);  // only this thread stores it
  std::size_t done = 0;
  while (out.size() - done >= frame_bytes) {
    const std::uint64_t block = played / block_frames;
    const std::uint64_t offset = played % block_frames;
    enter_block(ring, block);
    const std::size_t frames = std::min<std::size_t>((out.size() - done) / frame_bytes, block_frames - offset);
    const std::size_t length = frames * frame_bytes;
    if (ring.deviceBlockSounds) {
      const std::size_t from = (place_of(ring, block) * block_frames + offset) * frame_bytes;
      std::memcpy(out.data() + done, ring.bytes.data() + from, length);
    } else {
      std::memset(out.data() + done, 0, length);
    }
    done += length;
    played += frames;
    ring.framesPlayed.store(played, std::memory_order_release);  // the block is the writer's again once passed
  }
  std::memset(out.data() + done, 0, out.size() - done);  // a partial frame: never part of the stream
}

void wave_ring_note_bytes_played(WaveRing& ring, std::uint32_t bytes) {
  if (ring.blockCount == 0) return;
  const std::uint32_t delta_frames = static_cast<std::uint32_t>(bytes - ring.lastDeviceBytes) / static_cast<std::uint32_t>(ring.frameBytes);
  ring.lastDeviceBytes += delta_frames * static_cast<std::uint32_t>(ring.frameBytes);
  const std::uint64_t played = ring.framesPlayed.load(std::memory_order_relaxed) + delta_frames;
  const auto block_frames = static_cast<std::uint64_t>(ring.blockFrames);
  const std::uint64_t first = ring.deviceBlock == kNoBlock ? 0 : ring.deviceBlock + 1;
  for (std::uint64_t block = first; block <= played / block_frames; ++block) enter_block(ring, block);
  ring.framesPlayed.store(played, std::memory_order_release);
}
