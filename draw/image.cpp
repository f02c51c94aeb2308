// Packed-image conversion and the run-image blits (see image.h).
//
// Trust model: the packed data is the program's own, but it is still read through a
// ByteReader and checked before anything is allocated, so a bad picture fails with null instead of
// writing past its block. Run images are only ever made here, so the blits walk them
// without further checks; what they do check is every framebuffer write.
#include "draw/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "base/byte_reader.h"
#include "base/registry.h"
#include "draw/frame.h"

namespace {

constexpr std::size_t kRunImageHeaderWords = 3;
// No picture of the game comes near this; it only keeps a bad size field from asking for
// gigabytes.
constexpr std::uint32_t kMaxRunImageBytes = 16u << 20;

struct PackedHeader {
  unsigned colours = 0;
  int width = 0;
  int rows = 0;  // a negative height has no rows
  std::uint32_t outputBytes = 0;
  std::span<const std::uint8_t> palette;  // colours x 4 bytes
  std::size_t rowsAt = 0;
};

bool read_header(std::span<const std::uint8_t> packed, PackedHeader& header) {
  ByteReader reader{packed};
  reader.skip(3);  // "agf"
  header.colours = reader.u8();
  reader.skip(4);  // the record's length
  header.width = reader.i16();
  header.rows = std::max(0, int{reader.i16()});
  header.outputBytes = reader.u32();
  header.palette = reader.take(4 * std::size_t{header.colours});
  header.rowsAt = reader.position();
  return reader.ok() && header.outputBytes <= kMaxRunImageBytes;
}

// Walks the packed rows once without writing, checking every length and palette index
// against the data; returns the run image's size in words, or 0 when the rows are bad.
std::size_t measure_rows(std::span<const std::uint8_t> packed, const PackedHeader& header) {
  ByteReader reader{packed};
  reader.seek(header.rowsAt);
  const auto known = [&](unsigned index) { return index < header.colours; };
  std::size_t words = kRunImageHeaderWords + 1;
  for (int row = 0; row < header.rows; ++row) {
    const unsigned runs = reader.u8();
    words += 1;
    for (unsigned run = 0; run < runs; ++run) {
      reader.skip(1);  // the gap before the run
      const unsigned length = reader.u8();
      const auto pixels = reader.take(length / 2 + length % 2);
      if (!reader.ok()) return 0;
      for (std::size_t i = 0; i < length / 2; ++i) {
        if (!known(pixels[i] >> 4) || !known(pixels[i] & 15)) return 0;
      }
      if (length % 2 != 0 && !known(pixels.back())) return 0;
      words += 2 + length;
    }
  }
  return reader.ok() ? words : 0;
}

// Expands rows that measure_rows has checked.
void expand_rows(std::span<const std::uint8_t> packed, const PackedHeader& header,
                 std::uint32_t* out) {
  const auto colour = [&](unsigned index) { return le32_at(header.palette, 4 * std::size_t{index}); };
  ByteReader reader{packed};
  reader.seek(header.rowsAt);
  for (int row = 0; row < header.rows; ++row) {
    const unsigned runs = reader.u8();
    *out++ = runs;
    for (unsigned run = 0; run < runs; ++run) {
      *out++ = reader.u8();  // skip
      const unsigned length = reader.u8();
      *out++ = length;
      for (unsigned i = 0; i < length / 2; ++i) {
        const unsigned pair = reader.u8();
        *out++ = colour(pair >> 4);
        *out++ = colour(pair & 15);
      }
      if (length % 2 != 0) *out++ = colour(reader.u8());
    }
  }
  *out = kRunImageEndMarker;
}

const std::uint32_t* words_of(const RunImage* image) {
  return reinterpret_cast<const std::uint32_t*>(image);
}

// Calls put(x, colours, length) for every run of the row at row (x counted from the
// image's left edge) and returns the start of the next row.
template <class Put>
const std::uint32_t* for_each_run(const std::uint32_t* row, Put&& put) {
  const std::uint32_t runs = *row++;
  std::int64_t x = 0;
  for (std::uint32_t run = 0; run < runs; ++run) {
    x += row[0];
    const std::uint32_t length = row[1];
    put(x, row + 2, std::int64_t{length});
    x += length;
    row += 2 + length;
  }
  return row;
}

// Copies colours[0 .. length) to the offsets at .. at + length - 1, keeping to [lo, hi).
void copy_clamped(const FrameTarget& target, std::int64_t at, const std::uint32_t* colours,
                  std::int64_t length, std::int64_t lo, std::int64_t hi) {
  const std::int64_t begin = std::max(at, lo);
  const std::int64_t end = std::min(at + length, hi);
  if (begin >= end) return;
  std::memcpy(target.pixels + begin, colours + (begin - at),
              static_cast<std::size_t>(end - begin) * sizeof(std::uint32_t));
}

// Copies the image's rows: row j's left edge is at offset first_left + j x width and its
// pixels start x further on. Rows whose left edge lies before the first pixel are skipped,
// drawing stops at the first row whose left edge lies past the last pixel, and no pixel
// outside the frame is written; with clip_to_row, none outside its own row either.
void copy_rows(const RunImage* image, const FrameTarget& target, std::int64_t first_left, std::int64_t x,
               bool clip_to_row) {
  const std::uint32_t* row = words_of(image) + kRunImageHeaderWords;
  const int rows = image_height(image);
  for (int j = 0; j < rows; ++j) {
    const std::int64_t left = first_left + j * target.width;
    if (left >= target.count) return;
    const std::int64_t lo = clip_to_row ? left : 0;
    const std::int64_t hi = clip_to_row ? std::min(left + target.width, target.count) : target.count;
    row = for_each_run(row, [&](std::int64_t rx, const std::uint32_t* colours, std::int64_t length) {
      if (left >= 0) copy_clamped(target, left + x + rx, colours, length, lo, hi);
    });
  }
}

// Writes each colour twice side by side from offset at, keeping to [lo, hi).
void double_clamped(const FrameTarget& target, std::int64_t at, const std::uint32_t* colours,
                    std::int64_t length, std::int64_t lo, std::int64_t hi) {
  for (std::int64_t i = 0; i < 2 * length; ++i) {
    const std::int64_t to = at + i;
    if (to >= lo && to < hi) target.pixels[to] = colours[i / 2];
  }
}

}  // namespace

const RunImage* convert_packed_image(std::span<const std::uint8_t> packed) {
  PackedHeader header;
  if (!read_header(packed, header)) return nullptr;
  const std::size_t words = measure_rows(packed, header);
  if (words == 0 || words * sizeof(std::uint32_t) > header.outputBytes) return nullptr;
  auto* out = static_cast<std::uint32_t*>(registry_malloc(header.outputBytes, nullptr));
  if (out == nullptr) return nullptr;
  std::memset(out, 0, header.outputBytes);
  out[0] = kRunImageMagic;
  out[1] = header.outputBytes;
  out[2] = static_cast<std::uint32_t>(header.width) << 16 | static_cast<std::uint32_t>(header.rows);
  expand_rows(packed, header, out + kRunImageHeaderWords);
  return reinterpret_cast<const RunImage*>(out);
}

int image_width(const RunImage* image) {
  return image == nullptr ? 0 : static_cast<std::int16_t>(words_of(image)[2] >> 16);
}

int image_height(const RunImage* image) {
  return image == nullptr ? 0 : static_cast<int>(words_of(image)[2] & 0xFFFF);
}

std::span<const std::uint32_t> run_image_words(const RunImage* image) {
  if (image == nullptr) return {};
  return {words_of(image), words_of(image)[1] / sizeof(std::uint32_t)};
}

void draw_image(const RunImage* image, int x, int y) {
  FrameTarget target;
  if (image == nullptr || !current_frame_target(target)) return;
  const std::int64_t w = image_width(image);
  if (x < -w || x > target.width) return;
  if (x < 0 && x + w >= target.width) return;  // cut at both edges: not drawn
  copy_rows(image, target, std::int64_t{y} * target.width, x, true);
}

void draw_image_2x(const RunImage* image, int x, int y) {
  FrameTarget target;
  if (image == nullptr || !current_frame_target(target)) return;
  const std::uint32_t* row = words_of(image) + kRunImageHeaderWords;
  const int rows = image_height(image);
  for (int j = 0; j < rows; ++j) {
    const std::int64_t first_line = std::int64_t{y} + 2 * j;
    row = for_each_run(row, [&](std::int64_t rx, const std::uint32_t* colours, std::int64_t length) {
      for (std::int64_t line = first_line; line < first_line + 2; ++line) {
        const std::int64_t left = line * target.width;
        if (line < 0 || left >= target.count) continue;
        const std::int64_t right = std::min(left + target.width, target.count);
        double_clamped(target, left + x + 2 * rx, colours, length, left, right);
      }
    });
  }
}
