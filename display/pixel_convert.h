// Row converters from the framebuffer's 32-bit 0x00RRGGBB pixels to the screen's format.
//
// The display chooses one converter per open from the screen's pixel format and then calls it
// once per framebuffer row, every frame. Converters keep no state, never read the destination,
// and write count pixels packed one after the other (4, 3 or 2 bytes each, 16-bit values
// little-endian). Narrowing a channel keeps its top bits (no rounding, no dithering). Any thread.
#pragma once

#include <cstdint>

using PixelConverter = void (*)(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);

// The converter for a screen of `bits` bits per pixel with these channel masks, or null when the
// format is not one of the eight below (all four values must match exactly).
PixelConverter choose_pixel_converter(std::uint32_t bits, std::uint32_t red_mask, std::uint32_t green_mask,
                                      std::uint32_t blue_mask);

void convert_copy32(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);  // 00RRGGBB, unchanged
void convert_swap32(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);  // 00BBGGRR
void convert_rgb24(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);   // bytes B, G, R
void convert_bgr24(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);   // bytes R, G, B
void convert_rgb565(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);
void convert_bgr565(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);
void convert_rgb555(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);
void convert_bgr555(const std::uint32_t* source, std::uint8_t* destination, std::int32_t count);
