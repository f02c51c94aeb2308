// Little-endian writing of bytes: the mirror of the byte reader, for whatever lays out a file
// (the archive writer's headers, the module, icon and WAV files that the tools write, the files
// that tests lay out by hand). Appending grows a vector; storing writes into bytes already there
// and leaves them alone where the field would not fit. Any thread; a vector belongs to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline void append_le16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  append_le16(out, value & 0xFFFF);
  append_le16(out, value >> 16);
}

// Writes a field at offset; false, writing nothing, when it does not fit in bytes.
inline bool store_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return false;
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  return true;
}
inline bool store_le32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  store_le16(bytes, offset, value & 0xFFFF);
  store_le16(bytes, offset + 2, value >> 16);
  return true;
}

// A file laid out front to back; values are cut to the field's width.
struct ByteWriter {
  std::vector<std::uint8_t> bytes;

  void u8(std::uint32_t value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
  void u16(std::uint32_t value) { append_le16(bytes, value); }
  void u32(std::uint32_t value) { append_le32(bytes, value); }
  // Text padded with zeros, or cut, to exactly width bytes.
  void text(std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
  void zeros(std::size_t count) { bytes.insert(bytes.end(), count, 0); }
  void append(std::span<const std::uint8_t> more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};
