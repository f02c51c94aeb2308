// The bit input's buffer reloads (see bit_input.h).
#include "archive/unpack/bit_input.h"

#include <cstring>

void BitInput::start(PackedSource& data) {
  packed = &data;
  delivered = 0;
  base = 0;
  fill = 0;
  word = BitWord{};
  sourceDone = ranOut = false;
  reload();
}

void BitInput::reload() {
  if (!sourceDone) {
    const std::size_t tail = word.pos < fill ? fill - word.pos : 0;
    std::memmove(buffer, buffer + word.pos, tail);
    base += word.pos;
    word.pos = 0;
    fill = tail;
    const std::size_t request = (kBufferBytes - fill) & ~std::size_t{15};
    const std::size_t got = packed->read(std::span(buffer + fill, request));
    fill += got;
    delivered += got;
    if (got < request) sourceDone = true;  // the source fills every request until its data ends
    std::memset(buffer + fill, 0, kPadding);
  }
  if (sourceDone && word.pos > fill + kSlack) {
    ranOut = true;
    base += word.pos - fill;  // keep the count of consumed bits growing
    word.pos = fill;
  }
}
