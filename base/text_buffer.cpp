// The shared text buffer and bounded formatting (see text_buffer.h). Owns the buffer.
// Main thread only.
#include "base/text_buffer.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {
// Zero-initialized static storage, so the shared buffer reads as an empty string before any
// formatted write.
std::array<char, kTextBufferSize> shared_text{};
}  // namespace

std::span<char, kTextBufferSize> text_buffer() { return shared_text; }

std::size_t format_text_v(std::span<char> out, const char* format, std::va_list args) {
  if (out.empty()) return 0;
  // Terminated before the format check, so a null format still leaves an empty string.
  out[0] = '\0';
  if (format == nullptr) return 0;
  const int wanted = std::vsnprintf(out.data(), out.size(), format, args);
  if (wanted < 0) {
    out[0] = '\0';
    return 0;
  }
  // vsnprintf reports the untruncated length, so clamp it: with an 8-byte out and a 20-character
  // result this returns 7.
  return std::min(static_cast<std::size_t>(wanted), out.size() - 1);
}

std::size_t format_text(std::span<char> out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::size_t length = format_text_v(out, format, args);
  va_end(args);
  return length;
}
