// What a decoder hands out: its next decoded bytes, as one or two spans of its
// circular window (two when they wrap round its end). A piece stays valid until the decoder's
// next call, and the caller takes all of it. Plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct WindowPiece {
  std::span<const std::uint8_t> first;
  std::span<const std::uint8_t> second;  // empty unless the piece wraps round the window's end

  std::size_t size() const { return first.size() + second.size(); }
  bool empty() const { return first.empty() && second.empty(); }
};

// The bytes of a window of window_size bytes from position from up to (not including) to,
// going round the end when to is below from; nothing when they are equal.
inline WindowPiece window_piece(const std::uint8_t* window, std::uint32_t window_size, std::uint32_t from,
                                std::uint32_t to) {
  if (from <= to) return {{window + from, to - from}, {}};
  return {{window + from, window_size - from}, {window, to}};
}
