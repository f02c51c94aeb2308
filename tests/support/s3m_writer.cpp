// Lays out S3mModule as S3M file bytes.
#include "s3m_writer.h"

#include <algorithm>

#include "base/byte_writer.h"

namespace {

// Parapointers count 16-byte paragraphs, so each part must start on a multiple of 16. The padding
// bytes are zeros, and an already aligned size adds nothing.
void pad_to_paragraph(ByteWriter& sink) {
  while (sink.bytes.size() % 16 != 0) sink.u8(0);
}

// Each entry writes a lead byte holding the channel's low five bits, plus 0x20 when a note is
// present, 0x40 for a volume and 0x80 for a command, followed by those fields in that order. Every
// row ends with a 0 byte, so an empty row is that single byte.
std::vector<std::uint8_t> pack_rows(const S3mPattern& pattern) {
  std::vector<std::uint8_t> out;
  for (const auto& row : pattern.rows) {
    for (const S3mEntry& entry : row) {
      std::uint8_t lead = entry.channel & 31;
      if (entry.note >= 0) lead |= 0x20;
      if (entry.volume >= 0) lead |= 0x40;
      if (entry.command >= 0) lead |= 0x80;
      out.push_back(lead);
      if (entry.note >= 0) out.insert(out.end(), {static_cast<std::uint8_t>(entry.note), entry.instrument});
      if (entry.volume >= 0) out.push_back(static_cast<std::uint8_t>(entry.volume));
      if (entry.command >= 0) out.insert(out.end(), {static_cast<std::uint8_t>(entry.command), entry.info});
    }
    out.push_back(0);
  }
  return out;
}

// The header adds up to 96 bytes: 28 for the name, 20 for the bytes and words up to the signature,
// 4 for the signature, 6 single bytes, 10 reserved and 32 channel settings. Count overrides are
// written raw and do not change how many orders, pointers or parts follow.
void write_header(ByteWriter& sink, const S3mModule& m) {
  sink.text(m.name, 28);
  sink.u8(m.marker);
  sink.u8(m.fileType);
  sink.u16(0);
  sink.u16(m.orderCount.value_or(static_cast<std::uint16_t>(m.orders.size())));
  sink.u16(m.instrumentCount.value_or(static_cast<std::uint16_t>(m.instruments.size())));
  sink.u16(m.patternCount.value_or(static_cast<std::uint16_t>(m.patterns.size())));
  sink.u16(m.flags);
  sink.u16(m.trackerVersion);
  sink.u16(m.formatVersion);
  sink.text(m.signature, 4);
  sink.u8(m.globalVolume);
  sink.u8(m.speed);
  sink.u8(m.tempo);
  sink.u8(m.masterVolume);
  sink.u8(0);     // ultra-click removal
  sink.u8(0);     // no panning table
  sink.text("", 10);
  for (std::uint8_t setting : m.channels) sink.u8(setting);
}

}  // namespace

S3mPattern& S3mPattern::add(int row, S3mEntry entry) {
  rows.at(static_cast<std::size_t>(row)).push_back(entry);
  return *this;
}

std::array<std::uint8_t, 32> S3mModule::s3m_channels(std::initializer_list<std::uint8_t> first) {
  std::array<std::uint8_t, 32> settings;
  settings.fill(255);
  // Settings past the 32nd are dropped, and the channels not given stay 255.
  std::copy_n(first.begin(), std::min<std::size_t>(first.size(), 32), settings.begin());
  return settings;
}

std::vector<std::uint8_t> s3m_bytes(const S3mModule& m) {
  ByteWriter sink;
  write_header(sink, m);
  for (std::uint8_t order : m.orders) sink.u8(order);
  const std::size_t instrument_pointers = sink.bytes.size();
  // The instrument pointer slots come first and the pattern slots after them. They are zeroed here
  // and filled in once each part's paragraph is known.
  for (std::size_t i = 0; i < m.instruments.size() + m.patterns.size(); ++i) sink.u16(0);
  const std::size_t pattern_pointers = instrument_pointers + 2 * m.instruments.size();
  pad_to_paragraph(sink);

  std::vector<std::size_t> header_at;
  for (const S3mInstrument& instrument : m.instruments) {
    header_at.push_back(sink.bytes.size());
    sink.u8(instrument.type);
    sink.text(instrument.fileName, 12);
    sink.u8(0);
    // Bytes 13 to 15 of the header hold the data paragraph: byte 13 is its high byte and bytes 14
    // and 15 are its low word, as written further down.
    sink.u16(0);  // the data's paragraph, filled in below
    sink.u32(instrument.length);
    sink.u32(instrument.loopBegin);
    sink.u32(instrument.loopEnd);
    sink.u8(instrument.volume);
    sink.u8(0);
    sink.u8(instrument.pack);
    sink.u8(instrument.flags);
    sink.u32(instrument.c2Speed);
    sink.text("", 12);
    sink.text(instrument.name, 28);
    sink.text(instrument.signature, 4);
  }
  for (std::size_t p = 0; p < m.patterns.size(); ++p) {
    const S3mPattern& pattern = m.patterns[p];
    pad_to_paragraph(sink);
    store_le16(sink.bytes, pattern_pointers + 2 * p, static_cast<std::uint16_t>(sink.bytes.size() / 16));
    // The default packed length counts the two-byte length word itself, so 10 bytes of rows give
    // 12.
    const std::vector<std::uint8_t> data = pattern.rawData ? *pattern.rawData : pack_rows(pattern);
    sink.u16(pattern.packedLength.value_or(static_cast<std::uint16_t>(data.size() + 2)));
    sink.append(data);
  }
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    const S3mInstrument& instrument = m.instruments[i];
    pad_to_paragraph(sink);
    const std::uint32_t paragraph = instrument.dataParagraph.value_or(static_cast<std::uint32_t>(sink.bytes.size() / 16));
    sink.bytes[header_at[i] + 13] = static_cast<std::uint8_t>(paragraph >> 16);
    store_le16(sink.bytes, header_at[i] + 14, static_cast<std::uint16_t>(paragraph));
    sink.append(instrument.data);
    // Every instrument header is 80 bytes and the first one starts on a paragraph, so each header
    // offset divides evenly by 16.
    store_le16(sink.bytes, instrument_pointers + 2 * i, static_cast<std::uint16_t>(header_at[i] / 16));
  }
  // The raw pointer overrides are applied last, so they replace any computed pointer at the same
  // index.
  for (const auto& [index, value] : m.instrumentPointers) store_le16(sink.bytes, instrument_pointers + 2 * index, value);
  for (const auto& [index, value] : m.patternPointers) store_le16(sink.bytes, pattern_pointers + 2 * index, value);
  if (m.cutAt) sink.bytes.resize(std::min(*m.cutAt, sink.bytes.size()));
  return sink.bytes;
}

namespace {
std::size_t pointer_at(std::span<const std::uint8_t> file, std::size_t at) {
  // The pointer is read as a little-endian word and multiplied by 16. A pointer whose two bytes
  // lie past the end of the file gives 0.
  return at + 2 <= file.size() ? std::size_t{static_cast<std::uint16_t>(file[at] | file[at + 1] << 8)} * 16 : 0;
}
// This divides the result by 16 again, giving the raw word at that offset, such as the order count
// at offset 32.
std::size_t header_u16(std::span<const std::uint8_t> file, std::size_t at) { return pointer_at(file, at) / 16; }
}  // namespace

std::size_t s3m_instrument_offset(std::span<const std::uint8_t> file, std::size_t instrument) {
  // The pointers follow the 96-byte header and the orders. The order count is read from the file,
  // so count overrides move these positions just as they would for a reader of the file.
  return pointer_at(file, 96 + header_u16(file, 32) + 2 * instrument);
}

std::size_t s3m_pattern_offset(std::span<const std::uint8_t> file, std::size_t pattern) {
  // The pattern pointers come after the instrument pointers, whose count is the word at offset 34.
  return pointer_at(file, 96 + header_u16(file, 32) + 2 * header_u16(file, 34) + 2 * pattern);
}
