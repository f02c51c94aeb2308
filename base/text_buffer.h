// The shared 256-character text buffer and printf-style formatting into bounded buffers.
//
// On-screen text (draw/text.h) and the debug log's formatted write share the one buffer: a
// formatted text is cut to 255 characters and must not be kept across another formatted
// write. Owns the buffer. Main thread only.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <span>

inline constexpr std::size_t kTextBufferSize = 256;

// The shared text buffer. print_text and the debug log format into it.
std::span<char, kTextBufferSize> text_buffer();

// Formats like vsnprintf into out, always zero-terminated and cut to out.size() - 1
// characters; returns the number of characters written (0 for an empty out or a null
// format). Any caller, on its own buffer or the shared one.
[[gnu::format(printf, 2, 0)]] std::size_t format_text_v(std::span<char> out, const char* format,
                                                         std::va_list args);
[[gnu::format(printf, 2, 3)]] std::size_t format_text(std::span<char> out, const char* format, ...);
