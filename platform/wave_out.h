// The wave-output device: one looping ring of PCM blocks (platform/wave_ring.h) and a count of
// the frames played.
//
// The caller owns the ring; the device plays it from its first block, lap after lap, until it
// is reset, and counts the frames it has played since it started (64 bits, counting on across
// laps). The caller refills the blocks that the device has left behind. A block the device
// reaches before it was refilled for that lap is a late block: the device plays silence for it
// (never the lap before) and counts it, where it reads the ring through wave_ring_play (SDL2,
// headless); a device that reads the ring's memory by itself (waveOut) replays the old frames
// and the poll counts it. A device that starves or is missing plays silence; it never fails later.
//
// One back-end implements it. Called by the music output (player start and stop) on the main
// thread, except wave_out_frames_played, which the output thread polls. The device reads the
// ring on a thread of its own.
#pragma once

#include <cstdint>
#include <span>

#include "platform/wave_ring.h"

struct PlatformWaveOut;

struct WaveFormat {
  std::uint32_t framesPerSecond = 44100;
  std::uint16_t channels = 2;
  std::uint16_t bitsPerSample = 16;  // signed little-endian samples
};

// Opens the default output device for the format. Null on failure (no device, format refused).
PlatformWaveOut* wave_out_open(const WaveFormat& format);

// Starts playing the ring from its first block, looping for ever. The ring (made ready by
// wave_ring_reset, its first lap written and published) must stay alive and unmoved until
// wave_out_reset. 1 on success, 0 otherwise.
int wave_out_play_looping(PlatformWaveOut* device, WaveRing* ring);

// The output thread: the frames played since wave_out_play_looping; 0 on failure, leaving
// *frames alone.
int wave_out_frames_played(PlatformWaveOut* device, std::uint64_t* frames);

// Stops playback; afterwards the device no longer touches the ring. Null is ignored.
void wave_out_reset(PlatformWaveOut* device);

// Releases the device (resetting it first if needed). Null is ignored.
void wave_out_close(PlatformWaveOut* device);
