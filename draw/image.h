// Run images: the game's pictures as they are drawn, and the blits that copy them.
//
// A packed image (a small palette format kept in the program's data; draw/packed.h builds
// them) is converted once at start-up into a run image: rows of runs of opaque 0x00RRGGBB
// words with transparent gaps between them, so that a blit is plain word copies with no
// palette look-up and no transparency test. Run images are registered in the global
// allocation registry and live until the process ends.
//
// Layout of a run image, all 32-bit words: magic 0x006D6647, size in bytes,
// (width << 16) | height, then height rows of { R, R x { skip, L, L colours } }, then the
// end marker 0x2A2A2A2A. Only convert_packed_image makes them, after checking the packed
// data, so the blits trust their structure.
//
// Every blit clips against the framebuffer of draw/frame.h (its first pixel, its last pixel
// and its current width) and never writes outside it. Main thread only.
#pragma once

#include <cstdint>
#include <span>

// An opaque handle on a converted image (the block of words described above).
struct RunImage;

inline constexpr std::uint32_t kRunImageMagic = 0x006D6647;      // "Gfm\0"
inline constexpr std::uint32_t kRunImageEndMarker = 0x2A2A2A2A;  // "****"

// Converts a packed image into a new run image, registered in the global allocation
// registry. Returns null when the packed data is truncated, inconsistent (a row longer than
// the data, a palette index past the palette) or names an output size too small for what it
// describes. Called by game start-up for every picture, once, before the first frame.
const RunImage* convert_packed_image(std::span<const std::uint8_t> packed);

// The image's width and height in pixels (0 for null). Used by text layout and the game.
int image_width(const RunImage* image);
int image_height(const RunImage* image);

// The image's words, header and end marker included (empty for null). For tests and tools.
std::span<const std::uint32_t> run_image_words(const RunImage* image);

// Copies the image with its top left corner at (x, y), clipped on every side. An image that
// sticks out at both the left and the right edge is not drawn at all. The game draws every
// glyph, the cursor and the new-puzzle button with it.
void draw_image(const RunImage* image, int x, int y);

// Copies the image at twice its size (each pixel a 2 x 2 block) with its top left corner at
// (x, y), clipped on every side. The board draws its digits with it.
void draw_image_2x(const RunImage* image, int x, int y);
