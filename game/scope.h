// The audio scope: a bar per framebuffer row down the left edge, showing the last block of
// music that the mixer published.
//
// Its palette and sampling step live in the game's state record (game/internal.h). Main thread
// only: it reads the published block without a lock, so a frame may show a block that is
// being rewritten, which is harmless.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The palette: red ramping from 107 at entry 0 to 255 at entry 148 and on, with green 0x2B and
// blue 0xC6. A bar's k-th pixel from the centre column takes entry 64 + 4k.
inline constexpr std::size_t kScopePaletteSize = 1024;

// Game start-up fills the palette once, before the first frame.
void fill_scope_palette();

// The last block the mixer published, copied for this frame: 16-bit stereo frames, left then
// right, as a span of 16-bit values (twice the number of frames). Empty until the first block
// has been mixed. The frame composition calls it once per frame.
std::span<const std::int16_t> music_last_block();

// Draws the scope of block into rows 30 .. height - 11 of the framebuffer: row 30 + i shows the
// high byte of the right sample of frame (step x i) >> 16 as a bar from x = 26, rightwards for
// positive values, leftwards (at most to x = 1) for negative ones. An empty block draws
// nothing. Called by the frame composition; tests call it with their own blocks.
void draw_scope(std::span<const std::int16_t> block);

// Forgets the step, so that the next draw_scope computes it afresh (tests).
void reset_scope();
