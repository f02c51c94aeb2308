// The counted heap blocks and the memory figures (see heap_block.h).
#include "archive/unpack/heap_block.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

namespace {

std::atomic<std::size_t> held_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// Taken is added before released is taken off, so the peak sees both at once: a resize from 100 to
// 200 bytes counts a held figure 200 above the one before it. The loop raises peak only while now
// exceeds it, and a failed exchange reloads peak.
void count_bytes(std::size_t released, std::size_t taken) {
  const std::size_t now = held_bytes.fetch_add(taken, std::memory_order_relaxed) + taken;
  held_bytes.fetch_sub(released, std::memory_order_relaxed);
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

std::size_t counted_bytes_held() { return held_bytes.load(std::memory_order_relaxed); }
std::size_t counted_bytes_peak() { return peak_bytes.load(std::memory_order_relaxed); }
void counted_bytes_reset_peak() { peak_bytes.store(held_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

bool HeapBlock::allocate(std::size_t size, bool zeroed) {
  reset();
  // A zero-byte request still gets a real block of 1 byte, counted as 1; every release counts
  // max(length, 1) to match.
  const std::size_t wanted = std::max<std::size_t>(size, 1);
  void* block = zeroed ? std::calloc(wanted, 1) : std::malloc(wanted);
  if (block == nullptr) return false;
  bytes = static_cast<std::uint8_t*>(block);
  length = size;
  count_bytes(0, wanted);
  return true;
}

bool HeapBlock::resize(std::size_t size) {
  if (bytes == nullptr) return allocate(size);
  const std::size_t wanted = std::max<std::size_t>(size, 1);
  void* block = std::realloc(bytes, wanted);
  // A failed realloc keeps the old block, so nothing is counted.
  if (block == nullptr) return false;
  // For the moment of the copy both blocks may exist: the peak counts them both.
  count_bytes(std::max<std::size_t>(length, 1), wanted);
  bytes = static_cast<std::uint8_t*>(block);
  length = size;
  return true;
}

void HeapBlock::reset() {
  if (bytes == nullptr) return;
  std::free(bytes);
  count_bytes(std::max<std::size_t>(length, 1), 0);
  bytes = nullptr;
  length = 0;
}

void* HeapBlock::release() {
  void* block = bytes;
  // The receiver frees the block outside the figures, so its bytes leave the figures now.
  if (block != nullptr) count_bytes(std::max<std::size_t>(length, 1), 0);
  bytes = nullptr;
  length = 0;
  return block;
}

void* HeapBlock::release_counted() {
  void* block = bytes;
  bytes = nullptr;
  length = 0;
  return block;
}

// The size must be the one the block was allocated with, or the figures drift.
void HeapBlock::free_counted(void* block, std::size_t size) {
  if (block == nullptr) return;
  std::free(block);
  count_bytes(std::max<std::size_t>(size, 1), 0);
}

// Moving assigns by swapping, so the target's old block goes to the source and is freed when the
// source is.
void HeapBlock::swap(HeapBlock& other) noexcept {
  std::swap(bytes, other.bytes);
  std::swap(length, other.length);
}
