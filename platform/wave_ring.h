// The ring a wave device loops over, handed over block by block between the one thread that
// writes it and the device that plays it. Platform-neutral: every back-end plays through it.
//
// Words:
//   block number  a block's place in the stream since playback began (0, 1, 2, ...); block
//                 number n lives in ring block n % blockCount.
//   holds         per ring block: 1 + the number of the block whose frames it holds, 0 for none.
//                 The writer stores it with release once the block's frames are written; the
//                 device loads it with acquire when it reaches the block.
//   late block    a block the device reached before it was written for that lap: it is played
//                 as silence (never as the lap before) and counted.
//
// The handover: the device plays block number n only when the ring block holds n, and then
// reads its frames; the writer writes block number n only after the device has played past
// block number n - blockCount (framesPlayed, stored with release after the device's copy),
// and never at or beyond the device's position plus a lap. So neither ever touches a block the
// other is using, and no lock is needed while the writer mixes.
//
// Owned by the one who owns the ring's bytes (the music's output); the device keeps a pointer
// to it from wave_out_play_looping to wave_out_reset.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

inline constexpr std::int32_t kWaveRingMaxBlocks = 16;

struct WaveRing {
  // Set by wave_ring_reset before the device plays; constant while it plays.
  std::span<const std::uint8_t> bytes;
  std::int32_t frameBytes = 0;
  std::int32_t blockFrames = 0;
  std::int32_t blockCount = 0;
  // The writer stores (release), the device loads (acquire).
  std::array<std::atomic<std::uint64_t>, kWaveRingMaxBlocks> holds{};
  // The device stores (release after its copy), any thread loads.
  std::atomic<std::uint64_t> framesPlayed{0};
  std::atomic<std::uint64_t> lateBlocks{0};
  // The device's own: the block number it is in and whether it sounds (decided at its first frame).
  std::uint64_t deviceBlock = ~std::uint64_t{0};
  bool deviceBlockSounds = false;
  // A device that reads the ring by itself: the last 32-bit byte count it reported.
  std::uint32_t lastDeviceBytes = 0;
};

// Before playback, on the thread that starts it: the ring's bytes and shape, nothing held,
// counts at 0. 0 (and an empty ring) when the shape does not fit the bytes or the block limit.
int wave_ring_reset(WaveRing& ring, std::span<const std::uint8_t> bytes, std::int32_t frame_bytes,
                    std::int32_t block_frames);

// The writer, after writing the frames of block number `block` into ring block block % count.
void wave_ring_publish(WaveRing& ring, std::uint64_t block);

// Any thread: frames the device has played since playback began, and the late blocks among them.
std::uint64_t wave_ring_frames_played(const WaveRing& ring);
std::uint64_t wave_ring_late_blocks(const WaveRing& ring);

// The device's thread (SDL's audio callback, the headless reader): fills out with the next
// frames of the stream (silence for a late block or an empty ring) and counts them played.
void wave_ring_play(WaveRing& ring, std::span<std::uint8_t> out);

// The poll of a device that reads the ring's memory by itself (waveOut): its byte count since
// playback began (32 bits, wrapping) becomes framesPlayed, and every block it has entered that
// was not written for its lap counts as late. Such a device replays that block's old frames:
// it cannot be told to play silence.
void wave_ring_note_bytes_played(WaveRing& ring, std::uint32_t bytes);
