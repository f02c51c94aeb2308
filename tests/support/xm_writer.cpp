// Lays out XmModule as XM file bytes, and the test stream hooks.
#include "xm_writer.h"

#include <algorithm>

#include "base/byte_writer.h"
#include "module/byte_stream.h"
#include "module/hooks.h"
#include "player/player.h"

namespace {

// Cell i is row i/channels and channel i%channels. Cells not set are written as empty cells.
// Unpacked cells are 5 bytes each. A packed cell writes a mask of 0x80 with bit f set for each
// nonzero field, then only those fields, so an empty cell becomes the single byte 0x80.
std::vector<std::uint8_t> pack_pattern(const XmPattern& pattern, int channels) {
  std::vector<std::uint8_t> out;
  const std::size_t count = std::size_t{pattern.rows} * static_cast<std::size_t>(channels);
  for (std::size_t i = 0; i < count; ++i) {
    const XmCell cell = i < pattern.cells.size() ? pattern.cells[i] : XmCell{};
    if (!pattern.packed) {
      out.insert(out.end(), {cell.note, cell.instrument, cell.volume, cell.effect, cell.param});
      continue;
    }
    const std::uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    std::uint8_t mask = 0x80;
    for (int f = 0; f < 5; ++f) {
      if (fields[f]) mask |= static_cast<std::uint8_t>(1 << f);
    }
    out.push_back(mask);
    for (int f = 0; f < 5; ++f) {
      if (fields[f]) out.push_back(fields[f]);
    }
  }
  return out;
}

// The older layout's pattern header is 8 bytes: the rows are one byte, the count minus one.
void write_patterns(ByteWriter& sink, const XmModule& module) {
  const bool older = module.older_layout();
  for (const XmPattern& pattern : module.patterns) {
    const std::vector<std::uint8_t> data =
        pattern.rawData ? *pattern.rawData : pack_pattern(pattern, module.channels);
    // The first word is the length of the pattern header. The byte after it is the packing type,
    // always 0. With the older layout a pattern of 0 rows wraps to a row byte of 255.
    sink.u32(older ? 8 : 9);
    sink.u8(0);
    if (older) {
      sink.u8(static_cast<std::uint8_t>(pattern.rows - 1));
    } else {
      sink.u16(pattern.rows);
    }
    sink.u16(pattern.packedSize.value_or(static_cast<std::uint16_t>(data.size())));
    sink.append(data);
  }
}

// The frames are delta-coded: each value is the frame minus the one before, wrapping in 16 bits.
// 8-bit samples keep only the low byte, so frames {10, 5} give the bytes 10 and 0xFB.
std::vector<std::uint8_t> encode_sample(const XmSample& sample) {
  if (sample.rawData) return *sample.rawData;
  std::vector<std::uint8_t> out;
  std::int16_t previous = 0;
  for (std::int16_t frame : sample.frames) {
    const auto delta = static_cast<std::uint16_t>(frame - previous);
    previous = frame;
    out.push_back(static_cast<std::uint8_t>(delta));
    if (sample.sixteenBit) out.push_back(static_cast<std::uint8_t>(delta >> 8));
  }
  return out;
}

void write_envelope_points(ByteWriter& sink, const XmEnvelope& envelope) {
  for (std::size_t i = 0; i < kFileEnvelopePoints; ++i) {
    // Exactly kFileEnvelopePoints points are always written. Missing points are zero and any extra
    // points are dropped, while the point count at the call site below still reports
    // points.size().
    const EnvelopePoint p = i < envelope.points.size() ? envelope.points[i] : EnvelopePoint{};
    sink.u16(p.x);
    sink.u16(p.y);
  }
}

void write_sample_header(ByteWriter& sink, const XmSample& sample) {
  const std::uint32_t width = sample.sixteenBit ? 2 : 1;
  // The header gives lengths in bytes, so frame counts and loop bounds are multiplied by the
  // sample width. The override fields are written as given and are not scaled.
  sink.u32(sample.lengthBytes.value_or(static_cast<std::uint32_t>(sample.frames.size()) * width));
  sink.u32(sample.loopStartBytes.value_or(sample.loopStart * width));
  sink.u32(sample.loopLengthBytes.value_or(sample.loopLength * width));
  sink.u8(sample.volume);
  sink.u8(static_cast<std::uint8_t>(sample.finetune));
  // The type byte combines the loop type with 0x10 for 16-bit data.
  sink.u8(static_cast<std::uint8_t>(sample.loopType | (sample.sixteenBit ? 0x10 : 0)));
  sink.u8(sample.panning);
  sink.u8(static_cast<std::uint8_t>(sample.relativeNote));
  sink.u8(0);
  sink.text("sample", 22);
}

// The instrument header and its sample headers; the sample data is written apart, as the
// older layout puts it after the patterns.
void write_instrument_headers(ByteWriter& sink, const XmInstrument& instrument) {
  const std::size_t start = sink.bytes.size();
  const bool has_samples = !instrument.samples.empty();
  // The default size of 29 covers only the size word, the name, the type byte and the sample
  // count, which is what an instrument without samples writes.
  const std::uint32_t header_size = instrument.headerSize.value_or(has_samples ? 263 : 29);
  sink.u32(header_size);
  sink.text("instrument", 22);
  sink.u8(0);
  sink.u16(instrument.sampleCount.value_or(static_cast<std::uint16_t>(instrument.samples.size())));
  if (has_samples) {
    sink.u32(40);
    sink.append(instrument.sampleMap);
    write_envelope_points(sink, instrument.volume);
    write_envelope_points(sink, instrument.panning);
    const XmEnvelope& v = instrument.volume;
    const XmEnvelope& p = instrument.panning;
    sink.u8(v.pointCount.value_or(static_cast<std::uint8_t>(v.points.size())));
    sink.u8(p.pointCount.value_or(static_cast<std::uint8_t>(p.points.size())));
    for (std::uint8_t b : {v.sustain, v.loopStart, v.loopEnd, p.sustain, p.loopStart, p.loopEnd,
                      v.type, p.type, instrument.vibratoType, instrument.vibratoSweep,
                      instrument.vibratoDepth, instrument.vibratoRate}) {
      sink.u8(b);
    }
    sink.u16(instrument.fadeout);
  }
  // Pad to the declared header size, as the loader seeks there; an absurd size (a broken
  // file) is left pointing past the end of the file.
  const std::size_t written = sink.bytes.size() - start;
  // A header size of 65536 or more is never padded, so the sample headers follow directly after
  // the written bytes.
  if (written < header_size && header_size < (1u << 16)) sink.zeros(header_size - written);
  for (const XmSample& sample : instrument.samples) write_sample_header(sink, sample);
}

void write_sample_data(ByteWriter& sink, const XmInstrument& instrument) {
  for (const XmSample& sample : instrument.samples) sink.append(encode_sample(sample));
}

// These counters run for the whole program: installing the hooks does not reset them, and nothing
// shown here does.
int open_count = 0;
int close_count = 0;

void* counting_open(void* descriptor) {
  void* handle = byte_stream_open(descriptor);
  // Only successful opens are counted, but every close is counted, including one given a null
  // handle.
  if (handle) ++open_count;
  return handle;
}

void counting_close(void* handle) {
  ++close_count;
  byte_stream_close(handle);
}

}  // namespace

XmEnvelope XmEnvelope::of(std::vector<EnvelopePoint> points, std::uint8_t type, std::uint8_t sustain,
                          std::uint8_t loop_start, std::uint8_t loop_end) {
  XmEnvelope envelope;
  envelope.points = std::move(points);
  envelope.type = type;
  envelope.sustain = sustain;
  envelope.loopStart = loop_start;
  envelope.loopEnd = loop_end;
  return envelope;
}

XmSample XmSample::of(std::vector<std::int16_t> frames, bool sixteen_bit) {
  XmSample sample;
  sample.frames = std::move(frames);
  sample.sixteenBit = sixteen_bit;
  return sample;
}

// Returns the sample itself so that calls can chain after XmSample::of.
XmSample& XmSample::loop(std::uint8_t type, std::uint32_t start, std::uint32_t length) {
  loopType = type;
  loopStart = start;
  loopLength = length;
  return *this;
}

void XmPattern::set(int row, int channel, int channels, XmCell cell) {
  // Each call sizes the cells to rows*channels, so cells already set stay in place while the size
  // is unchanged. at() throws std::out_of_range for an index past the end.
  cells.resize(std::size_t{rows} * static_cast<std::size_t>(channels));
  cells.at(static_cast<std::size_t>(row * channels + channel)) = cell;
}

XmPattern& XmModule::add_pattern(std::uint16_t rows) {
  XmPattern pattern;
  pattern.rows = rows;
  patterns.push_back(std::move(pattern));
  // The reference points into the patterns vector, so adding another pattern can leave it
  // dangling.
  return patterns.back();
}

void XmModule::set(int pattern, int row, int channel, XmCell cell) {
  patterns.at(static_cast<std::size_t>(pattern)).set(row, channel, channels, cell);
}

std::vector<std::uint8_t> xm_bytes(const XmModule& module) {
  ByteWriter sink;
  // The fixed fields before the header size take 17+20+1+20+2 = 60 bytes, which is why the header
  // ends at 60 plus the size.
  sink.text("Extended Module: ", 17);
  sink.text("test module", 20);
  sink.u8(0x1A);
  sink.text("xm_writer", 20);
  sink.u16(module.version);
  const std::uint32_t header_size = module.headerSize.value_or(276);
  sink.u32(header_size);
  sink.u16(module.songLength.value_or(static_cast<std::uint16_t>(module.orders.size())));
  sink.u16(module.restart);
  sink.u16(module.channels);
  sink.u16(module.patternCount.value_or(static_cast<std::uint16_t>(module.patterns.size())));
  sink.u16(module.instrumentCount.value_or(static_cast<std::uint16_t>(module.instruments.size())));
  sink.u16(module.flags);
  sink.u16(module.speed);
  sink.u16(module.bpm);
  for (std::size_t i = 0; i < kMaxOrders; ++i) sink.u8(i < module.orders.size() ? module.orders[i] : 0);
  // The loader seeks to 60 + header size; pad a larger header, and for a smaller one let
  // the loader find the patterns inside the order table, as a real file would make it.
  const std::size_t header_end = 60 + std::size_t{header_size};
  if (sink.bytes.size() < header_end && header_size < (1u << 16)) sink.zeros(header_end - sink.bytes.size());
  // A header size smaller than what was written cuts the order table short, so the data that
  // follows starts inside it.
  if (sink.bytes.size() > header_end) sink.bytes.resize(header_end);
  // The older layout writes all instrument headers, then the patterns, then all sample data. The
  // newer layout writes the patterns first and puts each instrument's data right after its
  // headers.
  if (module.older_layout()) {
    for (const XmInstrument& instrument : module.instruments) write_instrument_headers(sink, instrument);
    write_patterns(sink, module);
    for (const XmInstrument& instrument : module.instruments) write_sample_data(sink, instrument);
  } else {
    write_patterns(sink, module);
    for (const XmInstrument& instrument : module.instruments) {
      write_instrument_headers(sink, instrument);
      write_sample_data(sink, instrument);
    }
  }
  return std::move(sink.bytes);
}

void install_test_stream_hooks(PostMixHook post_mix, FadedOutHook faded_out, SongEndHook song_end) {
  // The open and close slots are wrapped so that they count calls. The other stream functions are
  // passed straight through.
  player_set_hooks({counting_open, counting_close, byte_stream_read, byte_stream_seek,
                   byte_stream_tell, post_mix, faded_out, song_end});
}

int test_stream_open_count() { return open_count; }
int test_stream_close_count() { return close_count; }

ModuleContext* load_xm_bytes(std::span<const std::uint8_t> bytes, SampleLoadHook hook) {
  // The test hooks are installed again before every load, so opens made through this function are
  // always counted.
  install_test_stream_hooks();
  ByteStream stream{bytes};
  return module_context_create(&stream, hook);
}

ModuleContext* load_xm(const XmModule& module, SampleLoadHook hook) {
  // The bytes stay alive until the load returns, because the stream only views them.
  const std::vector<std::uint8_t> bytes = xm_bytes(module);
  return load_xm_bytes(bytes, hook);
}
