// The wave-output device: one looping buffer of PCM frames and a count of the bytes played.
//
// The caller owns the ring; the device plays it from its first byte, over and over, until it
// is reset, and reports how many bytes it has played since it started (counting on across
// repetitions of the ring, wrapping at 2^32). The caller refills the parts that the device has
// left behind. A device that starves or is missing plays silence; it never fails later.
//
// One back-end implements it. Called by the music output (player start and stop) on the main
// thread, except wave_out_bytes_played, which the output thread polls. The device reads the
// ring on a thread of its own.
#pragma once

#include <cstdint>
#include <span>

struct PlatformWaveOut;

struct WaveFormat {
  std::uint32_t framesPerSecond = 44100;
  std::uint16_t channels = 2;
  std::uint16_t bitsPerSample = 16;  // signed little-endian samples
};

// Opens the default output device for the format. Null on failure (no device, format refused).
PlatformWaveOut* wave_out_open(const WaveFormat& format);

// Starts playing the ring from its first byte, looping for ever. The ring must stay alive and
// unmoved until wave_out_reset. Its size is a whole number of frames. 1 on success, 0 otherwise.
int wave_out_play_looping(PlatformWaveOut* device, std::span<const std::uint8_t> ring);

// The output thread. The bytes played since wave_out_play_looping; 0 on failure, leaving *bytes alone.
int wave_out_bytes_played(PlatformWaveOut* device, std::uint32_t* bytes);

// Stops playback; afterwards the device no longer touches the ring. Null is ignored.
void wave_out_reset(PlatformWaveOut* device);

// Releases the device (resetting it first if needed). Null is ignored.
void wave_out_close(PlatformWaveOut* device);
