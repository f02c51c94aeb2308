// The mixer's own interface between its files: a block is mixed as two planar rows of sums,
// left and right apart (the stereo sums vectorise better so), and converted from them straight
// into the ring. Runs on the thread that mixes.
#pragma once

#include <cstdint>

// Where a pass adds its frames: the left and right sums from its first frame on.
struct Sums {
  float* left;
  float* right;
};

// mix_block, once per tick's stretch of the block: adds voices 0..63 into frames frames of the
// sums, as mix_voices does into an interleaved buffer.
void mix_voices_into(Sums sums, std::int32_t frames);

// mix_block: convert_block's rounding and clipping, from planar sums.
void convert_sums(std::uint32_t* destination, const float* left, const float* right, std::int32_t frames);
