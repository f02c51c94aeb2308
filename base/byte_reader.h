// Bounds-checked little-endian reading of a span of bytes.
//
// Every parser of outside bytes reads through this: the XM loader's headers, the packed
// images, the S3M inspector and the RAR reader. Trust model: the bytes are hostile. A read
// that would pass the end gives zero bytes for what is missing, leaves the position at the
// end and marks the reader failed; the mark stays, so a parser may make a group of reads and
// test ok() once. Nothing is allocated and the bytes are never written. Any thread; a reader
// belongs to the thread that made it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class ByteReader {
 public:
  constexpr ByteReader() = default;
  constexpr explicit ByteReader(std::span<const std::uint8_t> bytes) : data(bytes) {}

  constexpr std::size_t size() const { return data.size(); }
  constexpr std::size_t position() const { return cursor; }
  constexpr std::size_t remaining() const { return data.size() - cursor; }
  // No read so far has wanted a byte past the end, nor a seek a position past it.
  constexpr bool ok() const { return !failed; }
  // All the bytes the reader was made over.
  constexpr std::span<const std::uint8_t> view() const { return data; }

  constexpr std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
  constexpr std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  constexpr std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
  constexpr std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  constexpr std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
  constexpr std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  constexpr std::uint64_t u64() { return le(8); }

  // Moves on by count bytes; false (failed, position at the end) when fewer remain.
  constexpr bool skip(std::size_t count) {
    if (count > remaining()) return overrun();
    cursor += count;
    return true;
  }

  // Moves to an absolute position; the end itself is allowed. False (failed, position at the
  // end) beyond it.
  constexpr bool seek(std::size_t position) {
    if (position > data.size()) return overrun();
    cursor = position;
    return true;
  }

  // The next count bytes, moving past them; empty (failed, position at the end) when fewer remain.
  constexpr std::span<const std::uint8_t> take(std::size_t count) {
    if (count > remaining()) {
      overrun();
      return {};
    }
    const auto part = data.subspan(cursor, count);
    cursor += count;
    return part;
  }

  // Copies the next out.size() bytes into out. When fewer remain it copies those, zeroes the
  // rest of out and returns false (failed, position at the end).
  bool read(std::span<std::uint8_t> out) {
    const std::size_t present = std::min(out.size(), remaining());
    if (present > 0) std::memcpy(out.data(), data.data() + cursor, present);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(present), out.end(), std::uint8_t{0});
    cursor += present;
    return present == out.size() || overrun();
  }

  // A reader over the next count bytes (fewer when fewer remain; this reader then fails), and
  // this reader moves past them.
  constexpr ByteReader sub(std::size_t count) {
    const std::size_t present = std::min(count, remaining());
    ByteReader part{data.subspan(cursor, present)};
    cursor += present;
    if (present < count) overrun();
    return part;
  }

 private:
  constexpr bool overrun() {
    failed = true;
    cursor = data.size();
    return false;
  }
  // A little-endian value of n bytes; zero (failed) when fewer remain.
  constexpr std::uint64_t le(std::size_t n) {
    if (remaining() < n) {
      overrun();
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{data[cursor + i]} << (8 * i);
    cursor += n;
    return value;
  }

  std::span<const std::uint8_t> data;
  std::size_t cursor = 0;
  bool failed = false;
};

// Reads at a fixed offset, for formats addressed by offsets: 0 unless the value lies wholly
// inside bytes.
constexpr std::uint16_t le16_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
constexpr std::uint32_t le32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
  return std::uint32_t{le16_at(bytes, offset)} | std::uint32_t{le16_at(bytes, offset + 2)} << 16;
}
