// The S3M inspector's pattern steps: unpacking the patterns that the orders name, and the dump
// of one channel of the first one (see s3m_inspect.h). Input may be hostile: unpacking reads
// only bytes inside the file and stops at its last byte; a row longer than any real one ends
// it too. Main thread only.
#include <algorithm>
#include <cstdint>

#include "base/byte_reader.h"
#include "diag/internal.h"
#include "diag/log.h"
#include "diag/s3m_inspect.h"

namespace {

constexpr std::size_t kNamedPatterns = 254;  // an order is one byte, and 254 and 255 name no pattern
constexpr int kRowBytesPerChannel = 10;      // a row longer than this per enabled channel is no row
constexpr std::uint8_t kChannelBits = 31;

// The fields a packed entry announces, by the bits of its first byte.
struct PackedField {
  std::uint8_t bit;
  std::uint8_t firstByte;  // in the cell: note, instrument, volume, command, info
  std::uint8_t count;
};
constexpr PackedField kPackedFields[] = {{0x20, 0, 2}, {0x40, 2, 1}, {0x80, 3, 2}};

enum class UnpackEnd : std::uint8_t { complete, row_too_long, past_file_end };

// The packed data of one pattern as it is read. Every byte read, whatever it is, counts
// against the pattern's packed length and the current row's size.
struct PackedPattern {
  std::span<const std::uint8_t> image;
  std::size_t position = 0;     // of the next byte in the file
  std::int32_t remaining = 0;   // the packed length less the bytes read so far
  std::int32_t rowBytes = 0;    // bytes read since the last row end
  std::int32_t rowLimit = 0;
  UnpackEnd end = UnpackEnd::complete;

  bool next(std::uint8_t& byte) {
    if (position >= image.size()) {
      end = UnpackEnd::past_file_end;
      return false;
    }
    byte = image[position++];
    --remaining;
    if (++rowBytes > rowLimit) {
      end = UnpackEnd::row_too_long;
      return false;
    }
    return true;
  }
};

// Unpacks rows into cells (kS3mRows x the enabled channels, already empty) until the end of
// the last row, the end of the file or a row too long; row is the row it stopped in.
UnpackEnd unpack(PackedPattern& packed, std::uint8_t* cells, const S3mSummary& summary, int& row) {
  const int channels = summary.enabledChannels;
  std::uint8_t lead = 0;
  row = 0;
  while (packed.next(lead)) {
    if (lead == 0) {
      packed.rowBytes = 0;
      if (row == kS3mRows - 1) return UnpackEnd::complete;
      ++row;
      continue;
    }
    const int channel = lead & kChannelBits;
    if (channel > channels) log_printf("\t ** error ** channel number upper than max ! : %i", channel);
    const int mapped = channel <= channels ? summary.channelMap[channel] : 255;
    std::uint8_t* cell = mapped < channels ? cells + (std::size_t(row) * channels + mapped) * kS3mCellSize : nullptr;
    for (const PackedField& field : kPackedFields) {
      if ((lead & field.bit) == 0) continue;
      for (int k = 0; k < field.count; ++k) {
        std::uint8_t value = 0;
        if (!packed.next(value)) return packed.end;
        if (cell != nullptr) cell[field.firstByte + k] = value;
      }
    }
  }
  return packed.end;
}

// The signed decimal the log prints for a file offset: the low 32 bits of its address.
std::int32_t address_value(const std::uint8_t* image, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image) + offset));
}

// Loads pattern P (first named by order k), leaving in the table its rows or the bad mark.
void load_pattern(S3mSummary& summary, std::span<std::uint8_t> image, std::size_t pointers, int pattern, int order) {
  log_printf("\tload pattern %3i (from order %2i)", pattern, order);
  std::uint8_t*& slot = summary.patterns[pattern];
  const std::size_t offset = std::size_t{le16_at(image, pointers + 2 * std::size_t(pattern))} * 16;
  if (offset == 0 || offset >= image.size()) {
    log_printf("bad offset %i in pattern %i", address_value(image.data(), offset), pattern);
    slot = s3m_bad_pattern();
    return;
  }
  const std::size_t cell_count = std::size_t{kS3mRows} * summary.enabledChannels;
  auto* cells = static_cast<std::uint8_t*>(inspection_block(cell_count * kS3mCellSize, summary.registry));
  if (cells == nullptr) {
    log_printf("\tno room left for pattern %i", pattern);
    slot = s3m_bad_pattern();
    return;
  }
  // Every row starts empty, so a pattern that stops early holds no unset cells.
  for (std::size_t i = 0; i < cell_count; ++i) std::copy_n(kS3mEmptyCell, kS3mCellSize, cells + i * kS3mCellSize);

  const std::uint16_t packed_length = le16_at(image, offset);
  if (image.size() < packed_length) log_printf("pattern offset is bigger than file !");
  PackedPattern packed{image, offset + 2, std::int32_t{packed_length} - 2, 0, kRowBytesPerChannel * summary.enabledChannels};
  int row = 0;
  const UnpackEnd end = unpack(packed, cells, summary, row);
  const auto consumed = static_cast<std::int32_t>(packed.position - offset);
  switch (end) {
    case UnpackEnd::complete:
      if (packed.remaining != 0 && packed.remaining != -2)
        log_printf("error about %i in pattern %i .. real size %i", packed.remaining, pattern, consumed);
      if (image.size() < static_cast<std::size_t>(consumed)) log_printf("pattern out of file :|");
      slot = cells;
      break;
    case UnpackEnd::row_too_long:
      log_printf("is %i really a pattern ? presume, no", pattern);
      slot = s3m_bad_pattern();
      break;
    case UnpackEnd::past_file_end:
      log_printf("pattern %i runs past the end of file, stopped in row %i", pattern, row);
      slot = cells;  // the rows read so far, the rest empty
      break;
  }
}

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

}  // namespace

int inspect_patterns(S3mSummary& summary, std::span<std::uint8_t> image, std::size_t pattern_pointers,
                     std::uint16_t pattern_count) {
  summary.patternTableSize = std::min<std::size_t>(pattern_count, kNamedPatterns);
  summary.patterns =
      static_cast<std::uint8_t**>(inspection_block(summary.patternTableSize * sizeof(std::uint8_t*), summary.registry));
  if (summary.patterns == nullptr) return 0;
  log_printf("\nnow get the %i patterns", pattern_count);
  for (int k = 0; summary.orderList[k] != 255; ++k) {
    const int pattern = summary.orderList[k];
    if (pattern >= pattern_count) continue;
    if (summary.patterns[pattern] == s3m_bad_pattern()) {
      log_printf("\tpattern %i empty", pattern);
    } else if (summary.patterns[pattern] == nullptr) {
      load_pattern(summary, image, pattern_pointers, pattern, k);
    }
  }
  return 1;
}

void dump_first_pattern_channel(const S3mSummary& summary) {
  log_line("\n channel 1 of pattern 0");
  if (summary.orderList == nullptr || summary.patterns == nullptr || summary.enabledChannels < 2) return;
  const std::size_t first = summary.orderList[0];
  if (first >= summary.patternTableSize) return;
  const std::uint8_t* cells = summary.patterns[first];
  if (cells == nullptr || cells == s3m_bad_pattern()) return;
  for (int row = 0; row < kS3mRows; ++row) {
    const std::uint8_t* cell = cells + (std::size_t(row) * summary.enabledChannels + 1) * kS3mCellSize;
    const int note = cell[0];
    const int instrument = cell[1];
    if ((note & 15) > 11) {
      log_printf("~~~ %i", instrument);
    } else {
      log_printf("%s%i %i", kNoteNames[note & 15], note >> 4, instrument);
    }
  }
}
