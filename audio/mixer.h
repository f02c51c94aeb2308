// The mixer: the program's sound, one block at a time, with no device of its own.
//
// For each block it runs the context's tick function at the frames where ticks fall, adds
// every sounding voice (0..63) into a float stereo buffer with linear interpolation and
// click-free volume ramps, converts the buffer to 16-bit stereo into the block's place in the
// ring, records the song position the block ends at, hands the block to the post-mix hook and
// publishes a copy of it for the scope. The player's output thread calls mix_block for every
// block the device has finished; player_start calls it to fill the whole ring first.
//
// Words (beside those of module/module.h):
//   ring        kRingBlocks blocks of kBlockFrames 16-bit stereo frames that the device plays
//               over and over; a frame is one 32-bit word, left in the low 16 bits.
//   ramp        a level change spread over kRampFrames frames instead of a jump.
//   gain        a level as a factor: level / 255 (a level of 255 passes samples unchanged).
// Number formats: voice positions and steps are 32.32 (module/module.h); the mix buffer is
// single-precision floats, two per frame (left, right), on the 16-bit scale.
//
// Owns the mixer's one state record: the ring, the mix buffer, the block index, the block-info
// table and the published copies of the last blocks. Nothing is allocated: the storage is
// static, opened and closed around playback.
//
// Threads: mix_block and mix_voices run on the thread that mixes (the output thread, or the
// host thread inside player_start before that thread exists), never on two at once. The block
// index, the block infos and the published block are atomics the host thread reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "base/output_format.h"
#include "module/module.h"

// Block length B: 20 ms at 44,100 Hz, plus 3 frames, rounded down to a multiple of 4.
inline constexpr std::int32_t kBlockFrames = (kOutputRate * 20 / 1000 + 3) / 4 * 4;  // 884
// Every volume ramp takes this many frames (about 2.9 ms).
inline constexpr std::int32_t kRampFrames = kOutputRate * 128 / 44100;  // 128
// The ring, by its blocks: six, about 120 ms. (It was once derived from an output latency of
// 75 ms as 75 / 20 * 2 in integer division, which is how 75 ms became a 120-ms ring.) The
// output thread mixes up to five blocks, 100 ms, ahead of the block being heard.
inline constexpr std::int32_t kRingBlocks = 6;
inline constexpr std::int32_t kRingFrames = kBlockFrames * kRingBlocks;  // 5304
static_assert(kBlockFrames == 884 && kRampFrames == 128 && kRingBlocks == 6);

// The song position at the end of one mixed block; the position queries read the block that
// is being heard. Aligned to its size so that std::atomic<BlockInfo> is one lock-free word.
struct alignas(8) BlockInfo {
  std::uint8_t orderPosition;  // low byte of the context's value
  std::uint8_t row;            // low byte
  std::int32_t elapsedMs;
};

// player_start, on the host thread, before the first block: a zeroed ring and block-info table,
// block index 0. player_stop: the mixer is closed again (the ring is zeroed at the next open).
// The last published block stays readable.
void mixer_open();
void mixer_close();
// 1 between mixer_open and mixer_close.
int mixer_is_open();

// The ring the device loops over (kRingFrames words), or empty while the mixer is closed.
// player_start hands it to the device; player_output_buffer offers it to the host.
std::span<std::uint32_t> mixer_ring();

// Fills the next block of the ring from the context and advances the block index (back to 0
// after the last block). Does nothing while the mixer is closed or for a null context.
void mix_block(ModuleContext* context);

// Adds voices 0..63 into frames frames of the float stereo buffer at out. Each voice's
// position, direction and ramp move on; a voice that reaches the end of a sample without a
// loop, or is found outside its sample, is stopped (its sample becomes null).
void mix_voices(float* out, std::int32_t frames);

// Float stereo to 16-bit stereo words: each value rounded to the nearest integer (ties to
// even) and clipped to -32768..32767 (a NaN to -32768); the word is right << 16 | left. Nothing
// happens when frames <= 0 or a pointer is null.
void convert_block(std::uint32_t* destination, const float* source, std::int32_t frames);

// The block the next mix_block fills (0..kRingBlocks-1). Any thread.
std::int32_t mixer_block_index();
// The output thread, when the device has run past the blocks mixed ahead: the next block goes
// into ring block index instead (the song goes on from where it was). Ignored outside the ring.
void mixer_skip_to_block(std::int32_t index);

// The position recorded for ring block index (a zero record for an index outside the ring).
// The host thread's position queries.
BlockInfo mixer_block_info(std::int32_t index);

// Copies the block mixed last (2 x kBlockFrames 16-bit values, left then right) into out and
// returns the values copied; 0 before the first block. The frame composition calls it for
// the scope, on the main thread, while the output thread mixes: a block being rewritten may
// come out torn, never out of bounds.
std::size_t mixer_copy_last_block(std::span<std::int16_t> out);
