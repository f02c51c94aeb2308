// Counted heap blocks: every block the reader and its decoders hold (windows,
// decoder states, input buffers, output blocks) is one of these, so that the memory figures of
// archive.h say what the reader really held. Any thread; the figures are atomic words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A std::malloc block whose bytes count towards the memory figures. Moves, never copies.
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  HeapBlock(HeapBlock&& other) noexcept { swap(other); }
  HeapBlock& operator=(HeapBlock&& other) noexcept {
    swap(other);
    return *this;
  }
  ~HeapBlock() { reset(); }

  // A new block of bytes (at least 1), zeroed when asked; false (and empty) when memory is short.
  bool allocate(std::size_t bytes, bool zeroed = false);
  // Keeps the first min(old, new) bytes; false (block unchanged) when memory is short.
  bool resize(std::size_t bytes);
  void reset();
  // Hands the block over uncounted; the block becomes empty.
  void* release();
  // Hands the block over still counted, for a record that lives in it; the block becomes
  // empty. The record's owner gives it back with free_counted.
  void* release_counted();
  static void free_counted(void* block, std::size_t bytes);

  std::uint8_t* data() const { return bytes; }
  std::size_t size() const { return length; }

 private:
  void swap(HeapBlock& other) noexcept;
  std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

// A record of trivially constructible type in a counted block, value-initialised.
template <typename T>
T* allocate_record(HeapBlock& block) {
  if (!block.allocate(sizeof(T), true)) return nullptr;
  return new (block.data()) T{};
}

// The memory figures: the bytes in counted blocks right now, and the most held at once since
// the last reset (which starts the peak again from what is held).
std::size_t counted_bytes_held();
std::size_t counted_bytes_peak();
void counted_bytes_reset_peak();
