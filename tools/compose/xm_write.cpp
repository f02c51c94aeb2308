// The XM writer: a parsed song and its synthesized samples as the bytes of an XM module,
// version 0x0104, linear frequencies, patterns packed, sample data delta-coded.
// Owns nothing beyond the byte vector it returns. Main thread only.
#include <algorithm>

#include "base/byte_writer.h"
#include "tools/compose/song.h"

namespace {

// >>header

void write_header(const Song& song, ByteWriter& out) {
  out.text("Extended Module: ", 17);
  out.text(song.title, 20);
  out.u8(0x1A);
  out.text("Quorrbal compose", 20);
  out.u16(0x0104);
  out.u32(276);  // the header from here: this size field, 16 bytes of numbers, the order table
  out.u16(static_cast<int>(song.orders.size()));
  out.u16(song.restart);
  out.u16(song.channels);
  out.u16(static_cast<int>(song.patterns.size()));
  out.u16(static_cast<int>(song.instruments.size()));
  out.u16(1);  // linear frequencies
  out.u16(song.speed);
  out.u16(song.bpm);
  for (int i = 0; i < kSongMaxOrders; ++i) out.u8(i < static_cast<int>(song.orders.size()) ? song.orders[i] : 0);
}

// >>patterns

// A cell in the packed form: a flag byte naming the fields present, then those fields; a cell
// with every field present is stored plainly, which is one byte shorter.
void write_cell(const SongCell& cell, ByteWriter& out) {
  const std::uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
  int mask = 0;
  for (int i = 0; i < 5; ++i) {
    if (fields[i]) mask |= 1 << i;
  }
  if (mask == 0x1F) {
    for (std::uint8_t f : fields) out.u8(f);
    return;
  }
  out.u8(0x80 | mask);
  for (int i = 0; i < 5; ++i) {
    if (mask & (1 << i)) out.u8(fields[i]);
  }
}

void write_pattern(const SongPattern& pattern, ByteWriter& out) {
  ByteWriter packed;
  for (const SongCell& cell : pattern.cells) write_cell(cell, packed);
  out.u32(9);  // header length
  out.u8(0);   // packing type
  out.u16(pattern.rows);
  out.u16(static_cast<int>(packed.bytes.size()));  // at most 256 rows * 32 channels * 6 bytes
  out.append(packed.bytes);
}

// >>instruments

void write_envelope_points(const SongEnvelope& envelope, ByteWriter& out) {
  for (int i = 0; i < kSongEnvelopePoints; ++i) {
    const bool used = i < static_cast<int>(envelope.x.size());
    out.u16(used ? envelope.x[i] : 0);
    out.u16(used ? envelope.y[i] : 0);
  }
}

int envelope_type(const SongEnvelope& envelope) {
  if (envelope.x.size() < 2) return 0;
  return 1 | (envelope.sustain >= 0 ? 2 : 0) | (envelope.loopStart >= 0 ? 4 : 0);
}

void write_instrument(const SongInstrument& ins, const SampleData& sample, ByteWriter& out) {
  const bool has_sample = ins.defined && !sample.frames.empty();
  out.u32(has_sample ? 263 : 29);  // instrument header size, this field included
  out.text(ins.name, 22);
  out.u8(0);
  out.u16(has_sample ? 1 : 0);
  if (!has_sample) return;
  out.u32(40);     // sample header size
  out.zeros(96);   // every note plays sample 0
  write_envelope_points(ins.volumeEnvelope, out);
  write_envelope_points(ins.panningEnvelope, out);
  const SongEnvelope* envelopes[2] = {&ins.volumeEnvelope, &ins.panningEnvelope};
  for (const SongEnvelope* e : envelopes) out.u8(static_cast<int>(e->x.size()));
  for (const SongEnvelope* e : envelopes) {
    out.u8(std::max(e->sustain, 0));
    out.u8(std::max(e->loopStart, 0));
    out.u8(std::max(e->loopEnd, 0));
  }
  out.u8(envelope_type(ins.volumeEnvelope));
  out.u8(envelope_type(ins.panningEnvelope));
  out.u8(ins.vibratoType);
  out.u8(ins.vibratoSweep);
  out.u8(ins.vibratoDepth);
  out.u8(ins.vibratoRate);
  out.u16(ins.fadeout);
  out.zeros(22);  // reserved

  const std::uint32_t width = sample.bits == 16 ? 2 : 1;
  const bool looped = sample.loop != SampleLoop::none;
  out.u32(static_cast<std::uint32_t>(sample.frames.size()) * width);
  out.u32(looped ? sample.loopStart * width : 0);
  out.u32(looped ? sample.loopLength * width : 0);
  out.u8(ins.volume);
  const int relative = std::clamp(sample.relativeNote + ins.transpose, -96, 95);
  const int finetune = std::clamp(sample.finetune + ins.finetune, -128, 127);
  out.u8(finetune & 0xFF);
  const int loop_bits = sample.loop == SampleLoop::forward ? 1 : sample.loop == SampleLoop::ping_pong ? 2 : 0;
  out.u8(loop_bits | (sample.bits == 16 ? 0x10 : 0));
  out.u8(ins.panning);
  out.u8(relative & 0xFF);
  out.u8(0);
  out.text("", 22);
}

// The sample's frames as differences from the frame before, in the file's width.
void write_sample_data(const SampleData& sample, ByteWriter& out) {
  int previous = 0;
  for (std::int16_t frame : sample.frames) {
    const int value = sample.bits == 16 ? frame : frame >> 8;
    if (sample.bits == 16) out.u16((value - previous) & 0xFFFF);
    else out.u8((value - previous) & 0xFF);
    previous = value;
  }
}

}  // namespace

std::vector<std::uint8_t> xm_write(const Song& song, const std::vector<SampleData>& samples) {
  ByteWriter out;
  write_header(song, out);
  for (const SongPattern& pattern : song.patterns) write_pattern(pattern, out);
  for (std::size_t i = 0; i < song.instruments.size(); ++i) {
    static const SampleData kNone;
    const SampleData& sample = i < samples.size() ? samples[i] : kNone;
    write_instrument(song.instruments[i], sample, out);
    if (song.instruments[i].defined && !sample.frames.empty()) write_sample_data(sample, out);
  }
  return out.bytes;
}
