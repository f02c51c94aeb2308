// Reads an XM module into a ModuleContext, through the reader only.
//
// Two layouts are read, told apart by the version word at offset 58. From version 1.04 on the
// patterns follow the module header, and each instrument carries its sample headers and then
// its sample data. Files of earlier versions (1.02 is the one met in real songs) keep every
// instrument with its sample headers first, then the patterns with a shorter header (one byte
// holding the row count minus one), then the sample data of all instruments in order.
//
// Trust model: the module is hostile. Every count, size and index from the file is checked
// against the format's limits and the tables it lands in before it is used; every allocation
// is bounded (see kXmSampleAllowanceBytes); a stream that ends early reads as zeros, so a
// truncated module still loads with empty cells and silent frames. What cannot be played
// safely is refused (return 0): a wrong signature, no channels or more than 32, more than 256
// patterns or a pattern of more than 256 rows, and sample data beyond the allocation bound.
// What is merely out of range is clamped (see each step). An instrument with more than 16
// samples keeps its first 16; the headers and data of the others are passed over unread and
// unallocated, never further than the stream goes. On failure the context keeps whatever was
// allocated, for module_context_free.
// Runs on the thread that creates the context (the host's main thread).
#include "module/xm_load.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "base/byte_reader.h"


namespace {

constexpr char kXmSignature[] = "Extended Module: ";
constexpr std::int32_t kSignatureLength = 17;
constexpr std::int32_t kVersionOffset = 58;
constexpr std::int32_t kModuleHeaderOffset = 60;
constexpr std::uint16_t kFirstCurrentVersion = 0x0104;
constexpr std::int32_t kModuleHeaderBytes = 20 + kMaxOrders;
constexpr std::int32_t kMaxPatterns = 256;
constexpr std::int32_t kMaxRows = 256;
constexpr std::int32_t kAbsentPatternRows = 64;
constexpr std::int32_t kMaxInstruments = 128;
constexpr std::int32_t kPatternHeaderBytes = 9;
constexpr std::int32_t kOlderPatternHeaderBytes = 8;
constexpr std::int32_t kMaxPackedCellBytes = 5;
constexpr std::int32_t kInstrumentHeadBytes = 29;   // size, name, type, sample count
constexpr std::int32_t kInstrumentBodyBytes = 212;  // sample header size .. fadeout
constexpr std::int32_t kSampleHeaderBytes = 40;
constexpr std::int16_t kFallbackSpeed = 6;
constexpr std::int16_t kFallbackBpm = 125;
constexpr std::uint8_t kFileNoteKeyOff = 97;
constexpr std::int64_t kUnknownSize = -1;


// What an instrument's sample headers say about its sample data in the file, kept from the
// header pass for the data pass (which the older layout puts after the patterns).
struct SampleDataBytes {
  std::array<std::uint32_t, kMaxSamplesPerInstrument> kept;  // per slot; see read_sample_header
  std::uint64_t skipped;  // data of the samples beyond the 16 kept, passed over unread
};

struct Loader {
  ModuleContext* context;
  Reader* reader;
  std::int64_t streamSize;      // bytes, or kUnknownSize when the stream cannot tell
  std::size_t sampleBudget;     // bytes of sample data this load may still allocate
  std::int32_t filePatternCount;
  bool olderLayout;        // version below 1.04
  std::vector<std::uint8_t> patternBytes;  // one pattern's worst-case packed data
  std::vector<SampleDataBytes> sampleBytes;  // one per instrument
};

// Reads count bytes into a zeroed destination; bytes past the stream's end stay zero.
void read_zeroed(Loader& load, void* destination, std::int32_t count) {
  std::memset(destination, 0, static_cast<std::size_t>(count));
  reader_read(destination, count, load.reader);
}

// Reads a fixed-size header into buffer (zeros past the stream's end) and gives a reader over it.
template <std::size_t N>
ByteReader read_header(Loader& load, std::array<std::uint8_t, N>& buffer) {
  read_zeroed(load, buffer.data(), static_cast<std::int32_t>(N));
  return ByteReader{buffer};
}

// Seeks to an absolute position taken from the file, which may lie beyond the stream or
// beyond what a 32-bit offset holds; reads from there give zeros.
void seek_to(Loader& load, std::int64_t position) {
  std::int64_t target = std::clamp<std::int64_t>(position, 0, INT32_MAX);
  if (load.streamSize > 0) target = std::min(target, load.streamSize);
  reader_seek(load.reader, static_cast<std::int32_t>(target), kSeekFromStart);
}

// A stream that cannot seek to its end reports less than the signature it just gave.
std::int64_t stream_size(Reader* reader) {
  reader_seek(reader, 0, kSeekFromEnd);
  const std::int32_t size = reader_tell(reader);
  reader_seek(reader, 0, kSeekFromStart);
  return size >= kSignatureLength ? size : kUnknownSize;
}

// Bytes of [position, position + count) that the stream really holds.
std::int64_t bytes_present(const Loader& load, std::int64_t position, std::int64_t count) {
  if (load.streamSize == kUnknownSize) return count;
  return std::clamp<std::int64_t>(load.streamSize - position, 0, count);
}

// >>header

int read_signature(Loader& load) {
  char signature[kSignatureLength];
  reader_seek(load.reader, 0, kSeekFromStart);
  read_zeroed(load, signature, kSignatureLength);
  return std::memcmp(signature, kXmSignature, kSignatureLength) == 0;
}

std::int32_t used_pattern_count(const ModuleContext& context) {
  std::int32_t highest = -1;
  for (std::int32_t i = 0; i < context.songLength; ++i) highest = std::max<std::int32_t>(highest, context.orders[i]);
  return highest + 1;
}

// The version word and the module header at offset 60. Song length 0 would leave the
// sequencer indexing an empty pattern table, so it becomes one order; lengths beyond the table
// are cut to it.
int read_module_header(Loader& load) {
  ModuleContext& context = *load.context;
  std::array<std::uint8_t, 2 + 4 + kModuleHeaderBytes> bytes;
  reader_seek(load.reader, kVersionOffset, kSeekFromStart);
  ByteReader header = read_header(load, bytes);
  load.olderLayout = header.u16() < kFirstCurrentVersion;
  const std::uint32_t header_size = header.u32();
  const std::uint16_t song_length = header.u16();
  const std::uint16_t restart = header.u16();
  const std::uint16_t channel_count = header.u16();
  const std::uint16_t pattern_count = header.u16();
  const std::uint16_t instrument_count = header.u16();
  if (channel_count == 0 || channel_count > kMaxChannels || pattern_count > kMaxPatterns) return 0;

  context.songLength = static_cast<std::int16_t>(std::clamp<std::int32_t>(song_length, 1, kMaxOrders));
  context.restartPosition = static_cast<std::int16_t>(restart < context.songLength ? restart : 0);
  context.channelCount = static_cast<std::int16_t>(channel_count);
  context.instrumentCount = static_cast<std::int16_t>(std::min<std::int32_t>(instrument_count, kMaxInstruments));
  context.flags = header.u16();
  const std::int16_t speed = header.i16();
  const std::int16_t bpm = header.i16();
  context.defaultSpeed = speed >= 1 ? speed : kFallbackSpeed;
  context.defaultBpm = bpm >= 1 ? bpm : kFallbackBpm;
  header.read(context.orders);
  load.filePatternCount = pattern_count;
  seek_to(load, std::int64_t{kModuleHeaderOffset} + header_size);
  return 1;
}

// >>patterns

// A key-off in the file (97) becomes kNoteKeyOff; any other value above the 96 notes is no
// note, so the sequencer's note-indexed tables are never overrun.
PatternCell finish_cell(PatternCell cell) {
  if (cell.note == kFileNoteKeyOff) {
    cell.note = kNoteKeyOff;
  } else if (cell.note > kNoteCount) {
    cell.note = 0;
  }
  if (cell.instrument > kMaxInstruments) cell.instrument = 0;
  return cell;
}

// Decodes the next cell: a packing byte with bit 7 set says which of the five fields follow;
// any other first byte is the note, and the four other fields follow.
PatternCell decode_cell(ByteReader& packed) {
  std::uint8_t fields[5] = {};
  const std::uint8_t first = packed.u8();
  if (first & 0x80) {
    for (int f = 0; f < 5; ++f) {
      if (first & (1 << f)) fields[f] = packed.u8();
    }
  } else {
    fields[0] = first;
    for (int f = 1; f < 5; ++f) fields[f] = packed.u8();
  }
  return finish_cell(PatternCell{fields[0], fields[1], fields[2], fields[3], fields[4]});
}

// Decodes exactly rows x channels cells, whatever the packed size says, and leaves the
// stream after the bytes they took.
void decode_pattern(Loader& load, Pattern& pattern) {
  const std::int32_t cell_count = pattern.rows * load.context->channelCount;
  const std::int32_t start = reader_tell(load.reader);
  const std::int32_t most_bytes = cell_count * kMaxPackedCellBytes;
  read_zeroed(load, load.patternBytes.data(), most_bytes);
  ByteReader packed{std::span(load.patternBytes).first(static_cast<std::size_t>(most_bytes))};
  for (std::int32_t i = 0; i < cell_count; ++i) pattern.cells[i] = decode_cell(packed);
  seek_to(load, std::int64_t{start} + static_cast<std::int64_t>(packed.position()));
}

int allocate_cells(Loader& load, Pattern& pattern, std::int32_t rows) {
  pattern.rows = rows;
  pattern.cells = new (std::nothrow) PatternCell[std::size_t(rows) * load.context->channelCount]{};
  return pattern.cells != nullptr;
}

struct PatternHeader {
  std::int32_t rows;
  std::uint16_t packedSize;
};

// Both layouts start with a header length (ignored: the header is taken to be as long as its
// layout makes it) and a packing type. The rows are then a 16-bit count, or in the older
// layout one byte holding the count minus one.
PatternHeader read_pattern_header(Loader& load) {
  if (load.olderLayout) {
    std::array<std::uint8_t, kOlderPatternHeaderBytes> bytes;
    ByteReader header = read_header(load, bytes);
    header.skip(5);  // header length, packing type
    const std::int32_t rows = header.u8() + 1;
    return {rows, header.u16()};
  }
  std::array<std::uint8_t, kPatternHeaderBytes> bytes;
  ByteReader header = read_header(load, bytes);
  header.skip(5);  // header length, packing type
  const std::int32_t rows = header.u16();
  return {rows, header.u16()};
}

// A pattern of 0 rows (also what a header cut off by the stream's end reads as) gets the
// usual 64 empty rows; more than 256 rows is refused.
int read_pattern(Loader& load, Pattern& pattern) {
  const auto [rows, packed_size] = read_pattern_header(load);
  if (rows > kMaxRows) return 0;
  if (!allocate_cells(load, pattern, rows == 0 ? kAbsentPatternRows : rows)) return 0;
  if (packed_size != 0 && rows != 0) decode_pattern(load, pattern);
  return 1;
}

int read_patterns(Loader& load) {
  ModuleContext& context = *load.context;
  context.usedPatternCount = used_pattern_count(context);
  context.patternCount = std::max(context.usedPatternCount, load.filePatternCount);
  context.patterns = new (std::nothrow) Pattern[std::size_t(context.patternCount)]{};
  if (!context.patterns) return 0;
  load.patternBytes.assign(std::size_t{kMaxRows} * kMaxChannels * kMaxPackedCellBytes, 0);
  for (std::int32_t p = 0; p < load.filePatternCount; ++p) {
    if (!read_pattern(load, context.patterns[p])) return 0;
  }
  for (std::int32_t p = load.filePatternCount; p < context.patternCount; ++p) {
    if (!allocate_cells(load, context.patterns[p], kAbsentPatternRows)) return 0;
  }
  return 1;
}

// >>instruments

void read_envelope_points(std::array<EnvelopePoint, kEnvelopePoints>& points, ByteReader& body) {
  for (int i = 0; i < kFileEnvelopePoints; ++i) {
    const std::uint16_t x = body.u16();
    points[i] = EnvelopePoint{x, body.u16()};
  }
}

// Point counts beyond the 12 stored points are cut, and sustain and loop points are kept
// inside the points in use, so the envelope code never reads past them.
void limit_envelope(std::uint8_t& count, std::uint8_t& sustain, std::uint8_t& loop_start, std::uint8_t& loop_end, std::uint8_t& type) {
  count = std::min<std::uint8_t>(count, kFileEnvelopePoints);
  const std::uint8_t last = count > 0 ? count - 1 : 0;
  sustain = std::min(sustain, last);
  loop_end = std::min(loop_end, last);
  loop_start = std::min(loop_start, loop_end);
  if (count < 2) type = 0;
}

void read_instrument_body(Loader& load, Instrument& instrument) {
  std::array<std::uint8_t, kInstrumentBodyBytes> bytes;
  ByteReader body = read_header(load, bytes);
  body.skip(4);  // the sample header size is ignored: headers are 40 bytes
  body.read(instrument.sampleMap);
  read_envelope_points(instrument.volumeEnvelope, body);
  read_envelope_points(instrument.panningEnvelope, body);
  instrument.volumePointCount = body.u8();
  instrument.panningPointCount = body.u8();
  instrument.volumeSustainPoint = body.u8();
  instrument.volumeLoopStart = body.u8();
  instrument.volumeLoopEnd = body.u8();
  instrument.panningSustainPoint = body.u8();
  instrument.panningLoopStart = body.u8();
  instrument.panningLoopEnd = body.u8();
  instrument.volumeType = body.u8();
  instrument.panningType = body.u8();
  instrument.vibratoType = body.u8();
  instrument.vibratoSweep = body.u8();
  instrument.vibratoDepth = body.u8();
  instrument.vibratoRate = body.u8();
  instrument.fadeout = static_cast<std::uint16_t>(body.u16() << 1);
  limit_envelope(instrument.volumePointCount, instrument.volumeSustainPoint,
                 instrument.volumeLoopStart, instrument.volumeLoopEnd, instrument.volumeType);
  limit_envelope(instrument.panningPointCount, instrument.panningSustainPoint,
                 instrument.panningLoopStart, instrument.panningLoopEnd, instrument.panningType);
}

// Loop bounds in frames, clamped into the sample; a loop that ends up empty becomes no loop
// covering the whole sample.
void settle_loop(Sample& sample) {
  if (sample.loopKind == LOOP_NONE || sample.loopStart >= sample.length) {
    sample.loopKind = LOOP_NONE;
    sample.loopStart = 0;
    sample.loopLength = sample.length;
  }
  sample.loopLength = std::min(sample.loopLength, sample.length - sample.loopStart);
  if (sample.loopLength == 0) {
    sample.loopStart = 0;
    sample.loopLength = sample.length;
    sample.loopKind = LOOP_NONE;
  }
}

int allocate_sample_data(Loader& load, Sample& sample) {
  if (sample.length == 0) return 1;
  const std::size_t entries = std::size_t{sample.length} + kSampleGuardFrames;
  const std::size_t bytes = entries * sizeof(std::int16_t);
  if (bytes > load.sampleBudget) return 0;
  sample.data = new (std::nothrow) std::int16_t[entries]{};
  if (!sample.data) return 0;
  load.sampleBudget -= bytes;
  return 1;
}

// file_bytes is the byte count the sample occupies in the file, kept apart from its length in
// frames: a 16-bit sample of odd byte length still owns its last byte.
int read_sample_header(Loader& load, Sample& sample, std::uint32_t& file_bytes) {
  std::array<std::uint8_t, kSampleHeaderBytes> bytes;
  ByteReader header = read_header(load, bytes);
  file_bytes = header.u32();
  sample.length = file_bytes;
  sample.loopStart = header.u32();
  sample.loopLength = header.u32();
  sample.volume = header.u8();
  sample.finetune = header.i8();
  const std::uint8_t type = header.u8();
  sample.loopKind = (type & 0x02) ? LOOP_PING_PONG : (type & 0x01) ? LOOP_FORWARD : LOOP_NONE;
  sample.bits = (type & 0x10) ? 16 : 8;
  if (sample.bits == 16) {
    sample.length >>= 1;
    sample.loopStart >>= 1;
    sample.loopLength >>= 1;
  }
  settle_loop(sample);
  sample.panning = header.u8();
  sample.relativeNote = header.i8();
  return allocate_sample_data(load, sample);
}

// Widens file data held in the front of data's bytes into int16 frames, in place. 8-bit
// values are scaled by 256; 16-bit values are little-endian. Backwards, so that no byte is
// overwritten before it is read.
void widen_in_place(Sample& sample) {
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(sample.data),
                                            std::size_t{sample.length} * sizeof(std::int16_t)};
  // The loops stay inside bytes: k < length, and bytes holds 2 x length.
  if (sample.bits == 16) {
    for (std::uint32_t k = sample.length; k-- > 0;) {
      const auto value = static_cast<std::uint16_t>(bytes[2 * std::size_t{k}] | bytes[2 * std::size_t{k} + 1] << 8);
      sample.data[k] = static_cast<std::int16_t>(value);
    }
  } else {
    for (std::uint32_t k = sample.length; k-- > 0;) sample.data[k] = static_cast<std::int16_t>(bytes[k] << 8);
  }
  sample.bits = 16;
}

void delta_decode(Sample& sample) {
  std::uint16_t sum = 0;
  for (std::uint32_t k = 0; k < sample.length; ++k) {
    sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(sample.data[k]));
    sample.data[k] = static_cast<std::int16_t>(sum);
  }
}

// The entry at the loop end repeats the frame the interpolation should see next.
void write_loop_guard(Sample& sample) {
  const std::uint32_t end = sample.loopStart + sample.loopLength;
  if (sample.loopKind == LOOP_PING_PONG) sample.data[end] = sample.data[end - 1];
  if (sample.loopKind == LOOP_FORWARD) sample.data[end] = sample.data[sample.loopStart];
  if (sample.loopKind == LOOP_NONE) sample.data[end] = 0;
}

int read_sample_data(Loader& load, Sample& sample, std::uint32_t file_bytes, int instrument, int slot) {
  const std::uint32_t used = sample.length * (sample.bits / 8);
  if (file_bytes > std::uint32_t{INT32_MAX}) return 0;
  if (sample.length == 0) {  // a lone byte of a 16-bit sample still has to be passed over
    reader_seek(load.reader, static_cast<std::int32_t>(file_bytes), kSeekFromCurrent);
    return 1;
  }
  std::uint32_t frames_present = sample.length;
  const std::uint32_t width = sample.bits / 8;
  if (load.context->sampleLoadHook) {
    load.context->sampleLoadHook(sample.data, used, sample.bits, instrument, slot);
    reader_seek(load.reader, static_cast<std::int32_t>(file_bytes), kSeekFromCurrent);
  } else {
    frames_present = static_cast<std::uint32_t>(bytes_present(load, reader_tell(load.reader), used)) / width;
    reader_read(sample.data, static_cast<std::int32_t>(used), load.reader);
    if (file_bytes > used) reader_seek(load.reader, std::int32_t(file_bytes - used), kSeekFromCurrent);
  }
  widen_in_place(sample);
  // A sample-load hook may have written past the frames; the guard frames must stay zero.
  std::fill_n(sample.data + sample.length, kSampleGuardFrames, std::int16_t{0});
  if (!load.context->sampleLoadHook) delta_decode(sample);
  // Frames cut off by the end of the stream play as silence, not as the last value held.
  std::fill(sample.data + frames_present, sample.data + sample.length, std::int16_t{0});
  write_loop_guard(sample);
  return 1;
}

// Headers of the kept samples, each with its data buffer allocated (zeroed) for the data pass.
int read_sample_headers(Loader& load, Instrument& instrument, SampleDataBytes& bytes) {
  for (std::int32_t j = 0; j < instrument.sampleCount; ++j) {
    instrument.samples[j] = new (std::nothrow) Sample{};
    if (!instrument.samples[j] || !read_sample_header(load, *instrument.samples[j], bytes.kept[j])) return 0;
  }
  for (std::int32_t j = instrument.sampleCount; j < kMaxSamplesPerInstrument; ++j) instrument.samples[j] = &emptySample;
  return 1;
}

// Passes over the headers of samples beyond the 16 kept and returns the data bytes they claim.
// The count is the file's (up to 65535), so the walk stops where the stream stops giving
// whole headers; the sum of 32-bit lengths cannot overflow 64 bits.
std::uint64_t skip_sample_headers(Loader& load, std::int32_t count) {
  std::uint64_t data_bytes = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t start = reader_tell(load.reader);
    std::array<std::uint8_t, kSampleHeaderBytes> bytes;
    ByteReader header = read_header(load, bytes);
    if (reader_tell(load.reader) - start < kSampleHeaderBytes) break;
    data_bytes += header.u32();
  }
  return data_bytes;
}

// An instrument header ends at its start plus its size field, but never before the bytes
// already read: a size field smaller than the header must not send the stream backwards.
void seek_instrument_end(Loader& load, std::int32_t header_start, std::uint32_t header_size) {
  const std::int64_t end = std::int64_t{header_start} + header_size;
  seek_to(load, std::max<std::int64_t>(end, reader_tell(load.reader)));
}

// The instrument header and its sample headers; leaves the stream at its sample data.
int read_instrument_headers(Loader& load, int index) {
  Instrument& instrument = load.context->instruments[index];
  const std::int32_t header_start = reader_tell(load.reader);
  std::array<std::uint8_t, kInstrumentHeadBytes> head_bytes;
  ByteReader head = read_header(load, head_bytes);
  const std::uint32_t header_size = head.u32();
  head.skip(22 + 1);  // name, type
  const std::uint16_t file_sample_count = head.u16();
  instrument.sampleCount = std::min<std::int32_t>(file_sample_count, kMaxSamplesPerInstrument);
  if (file_sample_count > 0) read_instrument_body(load, instrument);
  seek_instrument_end(load, header_start, header_size);
  SampleDataBytes& bytes = load.sampleBytes[std::size_t(index)];
  if (!read_sample_headers(load, instrument, bytes)) return 0;
  bytes.skipped = skip_sample_headers(load, file_sample_count - instrument.sampleCount);
  return 1;
}

// The data of the kept samples, then past that of the samples not kept.
int read_instrument_data(Loader& load, int index) {
  Instrument& instrument = load.context->instruments[index];
  const SampleDataBytes& bytes = load.sampleBytes[std::size_t(index)];
  for (std::int32_t j = 0; j < instrument.sampleCount; ++j) {
    if (!read_sample_data(load, *instrument.samples[j], bytes.kept[j], index, j)) return 0;
  }
  if (bytes.skipped > 0) seek_to(load, reader_tell(load.reader) + static_cast<std::int64_t>(bytes.skipped));
  return 1;
}

int allocate_instruments(Loader& load) {
  ModuleContext& context = *load.context;
  if (context.instrumentCount == 0) return 1;
  context.instruments = new (std::nothrow) Instrument[std::size_t(context.instrumentCount)]{};
  load.sampleBytes.assign(std::size_t(context.instrumentCount), SampleDataBytes{});
  return context.instruments != nullptr;
}

// >>layouts

// Version 1.04 and later: patterns, then each instrument with its sample data.
int read_current_layout(Loader& load) {
  if (!read_patterns(load) || !allocate_instruments(load)) return 0;
  for (int i = 0; i < load.context->instrumentCount; ++i) {
    if (!read_instrument_headers(load, i) || !read_instrument_data(load, i)) return 0;
  }
  return 1;
}

// Before 1.04: every instrument's headers, then the patterns, then all sample data.
int read_older_layout(Loader& load) {
  if (!allocate_instruments(load)) return 0;
  for (int i = 0; i < load.context->instrumentCount; ++i) {
    if (!read_instrument_headers(load, i)) return 0;
  }
  if (!read_patterns(load)) return 0;
  for (int i = 0; i < load.context->instrumentCount; ++i) {
    if (!read_instrument_data(load, i)) return 0;
  }
  return 1;
}

}  // namespace

int xm_load(ModuleContext* context, Reader* reader) {
  if (!context || !reader) return 0;
  Loader load{context, reader, 0, 0, 0, false, {}, {}};
  if (!read_signature(load)) return 0;
  load.streamSize = stream_size(reader);
  load.sampleBudget = 2 * static_cast<std::size_t>(std::max<std::int64_t>(load.streamSize, 0)) + kXmSampleAllowanceBytes;
  context->initialGlobalVolume = 64;
  if (!read_module_header(load)) return 0;
  return load.olderLayout ? read_older_layout(load) : read_current_layout(load);
}
