// Loader tests: what a module written cell by cell turns into, and how broken modules are
// refused or clamped.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "module/byte_stream.h"
#include "module/module_check.h"
#include "player/player.h"
#include "support/xm_writer.h"

namespace {

// Frees through module_context_free, so each Loaded releases its context at scope end, also when
// an ASSERT returns early.
struct ContextDeleter {
  void operator()(ModuleContext* context) const { module_context_free(context); }
};
using Loaded = std::unique_ptr<ModuleContext, ContextDeleter>;

// Passes the optional sample-load hook through to load_xm; null means the loader reads sample data
// from the file itself.
Loaded load(const XmModule& module, SampleLoadHook hook = nullptr) {
  return Loaded(load_xm(module, hook));
}

// Adds a failure if loading returns null or module_invariant_failure names a broken rule. The
// context is returned either way, so callers stop on their own ASSERT_TRUE.
Loaded load_checked(const XmModule& module) {
  Loaded context = load(module);
  EXPECT_NE(context, nullptr);
  if (context) {
    // The failure text is streamed into the message, so a broken invariant is named in the output.
    EXPECT_EQ(module_invariant_failure(context.get()), nullptr) << module_invariant_failure(context.get());
  }
  return context;
}

// Cells are stored row by row: with 6 channels, row 2 channel 1 is cell 2 * 6 + 1 = 13.
const PatternCell& cell(const ModuleContext& context, int pattern, int row, int channel) {
  return context.patterns[pattern].cells[row * context.channelCount + channel];
}

XmInstrument one_sample_instrument(XmSample sample) {
  XmInstrument instrument;
  instrument.samples.push_back(std::move(sample));
  return instrument;
}

XmModule module_with_sample(XmSample sample) {
  XmModule module;
  module.add_pattern(1);
  module.instruments.push_back(one_sample_instrument(std::move(sample)));
  return module;
}

TEST(XmLoad, HeaderFieldsLandInTheContext) {
  XmModule module;
  module.channels = 6;
  module.orders = {1, 0, 1};
  module.restart = 2;
  module.flags = 0;
  module.speed = 3;
  module.bpm = 140;
  module.add_pattern(16);
  module.add_pattern(32);
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  // Three orders give song length 3. The two patterns, both named in the orders, make both pattern
  // counts 2.
  EXPECT_EQ(context->songLength, 3);
  EXPECT_EQ(context->restartPosition, 2);
  EXPECT_EQ(context->channelCount, 6);
  EXPECT_EQ(context->flags, 0);
  EXPECT_EQ(context->defaultSpeed, 3);
  EXPECT_EQ(context->defaultBpm, 140);
  EXPECT_EQ(context->usedPatternCount, 2);
  EXPECT_EQ(context->patternCount, 2);
  EXPECT_EQ(context->patterns[0].rows, 16);
  EXPECT_EQ(context->patterns[1].rows, 32);
  EXPECT_EQ(context->orders[0], 1);
  // The module sets no global volume, so 64 is the loader's starting value.
  EXPECT_EQ(context->initialGlobalVolume, 64);
  EXPECT_NE(context->tickFunction, nullptr);
}

TEST(XmLoad, RejectsAnythingButTheExactSignature) {
  std::vector<std::uint8_t> bytes = xm_bytes(XmModule{});
  // Changing only the first signature byte to lower case is enough for refusal.
  bytes[0] = 'e';  // case matters
  EXPECT_EQ(load_xm_bytes(bytes), nullptr);
  // Ten zero bytes are too short and carry no signature; the loader returns null rather than a
  // partial context.
  EXPECT_EQ(load_xm_bytes(std::vector<std::uint8_t>(10, 0)), nullptr);
}

TEST(XmLoad, CellsDecodeFromPackedAndPlainData) {
  XmModule module;
  module.channels = 2;
  module.add_pattern(2);
  module.set(0, 0, 0, {12, 1, 0x40, 0x0F, 0x06});
  // Note 97 decodes to kNoteKeyOff in both packed and plain patterns.
  module.set(0, 0, 1, {97, 0, 0, 0, 0});  // key-off
  module.set(0, 1, 1, {0, 0, 0, 0x0C, 0x20});
  module.add_pattern(1).packed = false;
  // Pattern 1 is written unpacked, so the same decoder is checked on five plain bytes per cell.
  module.set(1, 0, 0, {97, 200, 0x10, 1, 2});  // plain key-off; instrument beyond 128
  module.set(1, 0, 1, {96, 128, 0, 0, 0});
  module.orders = {0, 1};
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  const PatternCell& first = cell(*context, 0, 0, 0);
  EXPECT_EQ((std::array{first.note, first.instrument, first.volume, first.effect, first.param}),
            (std::array<std::uint8_t, 5>{12, 1, 0x40, 0x0F, 0x06}));
  EXPECT_EQ(cell(*context, 0, 0, 1).note, kNoteKeyOff);
  EXPECT_EQ(cell(*context, 0, 1, 1).effect, 0x0C);
  EXPECT_EQ(cell(*context, 0, 1, 1).param, 0x20);
  EXPECT_EQ(cell(*context, 1, 0, 0).note, kNoteKeyOff);
  // Instrument 200 is out of range and reads as 0, while 128 at the cell below is kept.
  EXPECT_EQ(cell(*context, 1, 0, 0).instrument, 0);
  EXPECT_EQ(cell(*context, 1, 0, 0).param, 2);
  EXPECT_EQ(cell(*context, 1, 0, 1).note, 96);
  EXPECT_EQ(cell(*context, 1, 0, 1).instrument, 128);
}

// Each packed flag byte names which of the five fields follow; fields it does not name stay 0.
TEST(XmLoad, PackedFlagBytesReadOnlyTheirFields) {
  XmModule module;
  module.channels = 3;
  XmPattern& pattern = module.add_pattern(1);
  // 0x80: empty cell; 0x83: note and instrument; 0x80|0x01 with note 200: no such note.
  pattern.rawData = std::vector<std::uint8_t>{0x80, 0x83, 24, 5, 0x81, 200};
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  const PatternCell& empty = cell(*context, 0, 0, 0);
  // A lone 0x80 yields a cell with all five fields zero.
  EXPECT_EQ(empty.note | empty.instrument | empty.volume | empty.effect | empty.param, 0);
  EXPECT_EQ(cell(*context, 0, 0, 1).note, 24);
  EXPECT_EQ(cell(*context, 0, 0, 1).instrument, 5);
  EXPECT_EQ(cell(*context, 0, 0, 1).volume, 0);
  // Note 200 is out of range and reads as 0 rather than being kept.
  EXPECT_EQ(cell(*context, 0, 0, 2).note, 0);
}

// Orders name pattern 5 while only three exist, so patterns up to 5 are created and the counts
// become 6.
TEST(XmLoad, OrdersNamingAbsentPatternsGetEmptyOnes) {
  XmModule module;
  module.orders = {0, 5, 2};
  for (int p = 0; p < 3; ++p) module.add_pattern(8);
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->usedPatternCount, 6);
  EXPECT_EQ(context->patternCount, 6);
  for (int p = 3; p < 6; ++p) {
    // Patterns made up for missing numbers get 64 empty rows, like a pattern declared with no
    // rows.
    EXPECT_EQ(context->patterns[p].rows, 64);
    EXPECT_EQ(cell(*context, p, 63, 3).note, 0);
  }
}

TEST(XmLoad, ZeroPackedSizeReadsNothingForThatPattern) {
  XmModule module;
  module.orders = {0, 1};
  XmPattern& empty = module.add_pattern(40);
  empty.set(0, 0, module.channels, {50, 1, 0, 0, 0});  // written, but declared as 0 bytes
  // Declared size 0 means no cell data is read, though the pattern keeps its 40 rows.
  empty.packedSize = 0;
  empty.rawData = std::vector<std::uint8_t>{};  // and really absent from the file
  module.add_pattern(2);
  module.set(1, 1, 2, {30, 0, 0, 0, 0});
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->patterns[0].rows, 40);
  EXPECT_EQ(cell(*context, 0, 0, 0).note, 0);
  // Skipping nothing for pattern 0 keeps the stream aligned, so pattern 1's cell is read from its
  // real place.
  EXPECT_EQ(cell(*context, 1, 1, 2).note, 30);  // the next pattern is found where it is
}

TEST(XmLoad, InstrumentWithoutSamplesIsEmpty) {
  XmModule module;
  module.add_pattern(1);
  // Instrument 0 stays default-built, with no samples.
  module.instruments.resize(2);
  module.instruments[1] = one_sample_instrument(XmSample::of({1, 2, 3}));
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  const Instrument& empty = context->instruments[0];
  EXPECT_EQ(empty.sampleCount, 0);
  // Unused slots point at the shared emptySample, never at null.
  for (const Sample* slot : empty.samples) EXPECT_EQ(slot, &emptySample);
  for (std::uint8_t entry : empty.sampleMap) EXPECT_EQ(entry, 0);
  EXPECT_EQ(empty.volumeType | empty.panningType, 0);
  // Instrument 1's 3-frame sample is only found if the reader skipped instrument 0's shorter
  // header correctly.
  EXPECT_EQ(context->instruments[1].samples[0]->length, 3u);  // found after the short header
}

TEST(XmLoad, InstrumentFieldsAndEnvelopes) {
  XmInstrument instrument = one_sample_instrument(XmSample::of({0, 0}));
  instrument.sampleMap.fill(0);
  // Key 95 maps to sample 7; the loaded map keeps the entry even though only one sample exists.
  instrument.sampleMap[95] = 7;
  instrument.volume = XmEnvelope::of({{0, 64}, {10, 32}, {20, 0}}, 7, 1, 0, 2);
  // A one-point envelope loads with type 0, turning it off whatever type the file gave.
  instrument.panning = XmEnvelope::of({{0, 32}}, 1);  // one point: off
  instrument.vibratoType = 1;
  instrument.vibratoSweep = 2;
  instrument.vibratoDepth = 3;
  instrument.vibratoRate = 4;
  // Doubling is done in 16 bits: 0x8100 * 2 = 0x10200, of which 0x0200 remains.
  instrument.fadeout = 0x8100;  // doubled in 16 bits
  XmModule module;
  module.add_pattern(1);
  module.instruments.push_back(instrument);
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  const Instrument& loaded = context->instruments[0];
  EXPECT_EQ(loaded.sampleMap[95], 7);
  EXPECT_EQ(loaded.volumePointCount, 3);
  EXPECT_EQ(loaded.volumeEnvelope[1].x, 10);
  EXPECT_EQ(loaded.volumeEnvelope[1].y, 32);
  // Points past the count read as zero.
  EXPECT_EQ(loaded.volumeEnvelope[12].x, 0);
  EXPECT_EQ(loaded.volumeType, 7);
  EXPECT_EQ(loaded.volumeSustainPoint, 1);
  EXPECT_EQ(loaded.volumeLoopEnd, 2);
  EXPECT_EQ(loaded.panningType, 0);
  EXPECT_EQ((std::array{loaded.vibratoType, loaded.vibratoSweep, loaded.vibratoDepth, loaded.vibratoRate}),
            (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(loaded.fadeout, 0x0200);
}

TEST(XmLoad, EnvelopeCountsAndIndexesAreKeptInsideThePoints) {
  XmInstrument instrument = one_sample_instrument(XmSample::of({0}));
  instrument.volume = XmEnvelope::of({{0, 64}, {4, 0}}, 7, 40, 30, 20);
  // A count of 200 with two points written: the count is cut to 12, the most points kept.
  instrument.volume.pointCount = 200;
  instrument.panning = XmEnvelope::of({{0, 1}, {1, 2}, {2, 3}}, 5, 9, 2, 1);
  XmModule module;
  module.add_pattern(1);
  module.instruments.push_back(instrument);
  Loaded context = load_checked(module);  // the invariant check covers the indexes
  ASSERT_TRUE(context);
  const Instrument& loaded = context->instruments[0];
  // Every index is cut to the last kept point, 11. Loop start 30 becomes 11, like loop end 20.
  EXPECT_EQ(loaded.volumePointCount, 12);
  EXPECT_EQ(loaded.volumeSustainPoint, 11);
  EXPECT_EQ(loaded.volumeLoopEnd, 11);
  EXPECT_EQ(loaded.volumeLoopStart, 11);
  // With three panning points, sustain 9 becomes 2. Loop start 2, past loop end 1, is brought down
  // to 1.
  EXPECT_EQ(loaded.panningSustainPoint, 2);
  EXPECT_EQ(loaded.panningLoopStart, 1);
  EXPECT_EQ(loaded.panningLoopEnd, 1);
}

// Expected length, loop start and loop length are in frames, after the loader has settled the
// loop.
struct LoopCase {
  const char* name;
  XmSample sample;
  std::uint32_t length, loopStart, loopLength;
  std::uint8_t loopKind;
};

TEST(XmLoad, SampleLoopsAreSettledAndGuarded) {
  std::vector<std::int16_t> ramp(500);
  std::iota(ramp.begin(), ramp.end(), std::int16_t{1});
  // ramp holds 1..500, so a wrong guard frame cannot match by chance.
  const std::vector<LoopCase> cases = {
      // 1000 bytes with a 200-byte loop from byte 100.
      {"16-bit bytes to frames", XmSample::of(ramp, true).loop(1, 50, 100), 500, 50, 100, LOOP_FORWARD},
      {"no loop covers the sample", XmSample::of(ramp).loop(0, 7, 9), 500, 0, 500, LOOP_NONE},
      {"type 3 is ping-pong", XmSample::of(ramp).loop(3, 10, 20), 500, 10, 20, LOOP_PING_PONG},
      {"empty loop is no loop", XmSample::of(ramp).loop(1, 10, 0), 500, 0, 500, LOOP_NONE},
      {"loop end past the sample is cut", XmSample::of(ramp).loop(2, 400, 900), 500, 400, 100, LOOP_PING_PONG},
      {"loop start past the sample is no loop", XmSample::of(ramp).loop(1, 600, 10), 500, 0, 500, LOOP_NONE},
      {"loop of the whole sample", XmSample::of(ramp).loop(1, 0, 500), 500, 0, 500, LOOP_FORWARD},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded context = load_checked(module_with_sample(c.sample));
    ASSERT_TRUE(context);
    const Sample& s = *context->instruments[0].samples[0];
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopLength, c.loopLength);
    EXPECT_EQ(s.loopKind, c.loopKind);
    EXPECT_EQ(s.bits, 16);
    // For a loop that ends with the sample, end equals length, so the guard sits right after the
    // last frame.
    const std::uint32_t end = s.loopStart + s.loopLength;
    // The frame after the loop end repeats the loop start for a forward loop, the last loop frame
    // for ping-pong, and is 0 with no loop.
    const std::int16_t guard = c.loopKind == LOOP_FORWARD ? s.data[s.loopStart]
                          : c.loopKind == LOOP_PING_PONG ? s.data[end - 1] : std::int16_t{0};
    EXPECT_EQ(s.data[end], guard);
    // Guard frames after the first are zero up to kSampleGuardFrames.
    for (std::uint32_t k = s.length + 1; k < s.length + kSampleGuardFrames; ++k) EXPECT_EQ(s.data[k], 0);
  }
}

TEST(XmLoad, SampleDataIsDeltaDecodedAndWidened) {
  XmInstrument instrument;
  // 8-bit values, which the writer stores as deltas. Each decoded value is widened by 256, so 127
  // becomes 32512.
  instrument.samples.push_back(XmSample::of({0, 1, -1, 127, -128, 5}));
  // 16-bit values keep their full range after delta decoding, from -32768 to 32767.
  instrument.samples.push_back(XmSample::of({-32768, 32767, 0, 1000}, true));
  instrument.samples.push_back(XmSample{});  // zero length: no data, nothing read
  XmSample described = XmSample::of({3});
  described.volume = 33;
  described.finetune = -16;
  described.panning = 200;
  described.relativeNote = -12;
  instrument.samples.push_back(described);
  XmModule module;
  module.add_pattern(1);
  module.instruments.push_back(instrument);
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  Sample* const* samples = context->instruments[0].samples.data();
  EXPECT_EQ(std::vector<std::int16_t>(samples[0]->data, samples[0]->data + 6),
            (std::vector<std::int16_t>{0, 256, -256, 127 * 256, -128 * 256, 5 * 256}));
  EXPECT_EQ(std::vector<std::int16_t>(samples[1]->data, samples[1]->data + 4),
            (std::vector<std::int16_t>{-32768, 32767, 0, 1000}));
  EXPECT_EQ(samples[2]->length, 0u);
  // A zero-length sample gets no buffer, so its data pointer is null.
  EXPECT_EQ(samples[2]->data, nullptr);
  EXPECT_EQ(samples[3]->data[0], 3 * 256);
  EXPECT_EQ(samples[3]->volume, 33);
  EXPECT_EQ(samples[3]->finetune, -16);
  EXPECT_EQ(samples[3]->panning, 200);
  EXPECT_EQ(samples[3]->relativeNote, -12);
  EXPECT_EQ(context->instruments[0].sampleCount, 4);
  // Four samples were given, so slot 4 is the shared emptySample.
  EXPECT_EQ(samples[4], &emptySample);
}

TEST(XmLoad, OddByteLengthOf16BitSampleDoesNotShiftTheNextOne) {
  XmInstrument instrument;
  XmSample odd = XmSample::of({100, 200}, true);
  odd.lengthBytes = 5;
  // Five bytes for a 16-bit sample give two frames, 100 and 100 + 100 = 200. The stray fifth byte
  // is still passed over.
  odd.rawData = std::vector<std::uint8_t>{100, 0, 100, 0, 0xEE};  // deltas 100, 100 and a stray byte
  instrument.samples.push_back(odd);
  // One byte holds no whole 16-bit frame, so the sample loads with length 0.
  XmSample lone = XmSample::of({}, true);  // no whole frame, one byte in the file
  lone.lengthBytes = 1;
  lone.rawData = std::vector<std::uint8_t>{0xEE};
  instrument.samples.push_back(lone);
  instrument.samples.push_back(XmSample::of({7, 8}, true));
  XmModule module;
  module.add_pattern(1);
  module.instruments.push_back(instrument);
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  const Instrument& loaded = context->instruments[0];
  EXPECT_EQ(loaded.samples[0]->length, 2u);
  EXPECT_EQ(loaded.samples[0]->data[1], 200);
  EXPECT_EQ(loaded.samples[1]->length, 0u);
  // The third sample is read correctly only if both odd byte lengths were skipped in full.
  EXPECT_EQ(loaded.samples[2]->data[0], 7);
  EXPECT_EQ(loaded.samples[2]->data[1], 8);
}

// Arguments of the last call to absolute_data_hook, kept for the checks after loading.
int hook_calls = 0;
std::uint32_t hook_bytes = 0;
int hook_bits = 0, hook_instrument = -1, hook_sample = -1;

// Stands in for the file's sample data: it receives the buffer, byte count, bit depth and
// zero-based instrument and sample numbers, and fills the buffer itself.
void absolute_data_hook(void* buffer, std::uint32_t byte_count, int bits, int instrument, int sample) {
  ++hook_calls;
  hook_bytes = byte_count;
  hook_bits = bits;
  hook_instrument = instrument;
  hook_sample = sample;
  std::memset(buffer, 10, byte_count);                   // absolute values, not deltas
  // Writes 16 bytes past byte_count; the invariant check after loading still passes and the guard
  // frames checked later hold their values.
  std::memset(static_cast<std::uint8_t*>(buffer) + byte_count, 0x55, 16);  // scribbles past the end
}

TEST(XmLoad, SampleLoadHookSuppliesAbsoluteData) {
  XmModule module;
  module.add_pattern(1);
  module.instruments.push_back(XmInstrument{});
  // Instrument 0 has no samples and instrument 1 has two, so with instrument 2 the hook runs three
  // times.
  XmInstrument second = one_sample_instrument(XmSample::of({1, 1, 1}).loop(1, 0, 3));
  second.samples.push_back(XmSample::of({9, 9}, true));
  module.instruments.push_back(second);
  module.instruments.push_back(one_sample_instrument(XmSample::of({4})));  // read after the hook's skips
  Loaded context = load(module, absolute_data_hook);
  ASSERT_TRUE(context);
  EXPECT_EQ(module_invariant_failure(context.get()), nullptr);
  EXPECT_EQ(hook_calls, 3);
  const Sample& eight = *context->instruments[1].samples[0];
  // An 8-bit 10 becomes 2560 at every frame, with no running sum as deltas would give.
  EXPECT_EQ(eight.data[1], 10 * 256);  // not accumulated
  // Guards are set after the hook, so the forward-loop guard repeats data[0].
  EXPECT_EQ(eight.data[3], eight.data[0]);  // forward-loop guard
  // The 16-bit sample gets bytes 10 and 10, read as 0x0A0A.
  EXPECT_EQ(context->instruments[1].samples[1]->data[1], 0x0A0A);
  EXPECT_EQ(context->instruments[2].samples[0]->data[0], 10 * 256);
  // The last call was for instrument 2's one-frame 8-bit sample.
  EXPECT_EQ(hook_bytes, 1u);
  EXPECT_EQ(hook_bits, 8);
  EXPECT_EQ(hook_instrument, 2);
  EXPECT_EQ(hook_sample, 0);
}

// 23 samples, as a real drum kit has them: the first 16 are kept, the map is left as it is
// (entries 16..22 play emptySample), and the next instrument is found after the data of all 23.
TEST(XmLoad, InstrumentWithMoreThan16SamplesKeepsTheFirst16) {
  XmInstrument kit;
  for (int j = 0; j < 23; ++j) {
    // Every third sample (j = 2, 5, ...) is 16-bit; sample j holds j + 1 and j + 2.
    XmSample sample = XmSample::of({std::int16_t(j + 1), std::int16_t(j + 2)}, j % 3 == 2);
    if (j == 20) {  // a 16-bit sample of odd byte length, in the part passed over
      sample.lengthBytes = 3;
      sample.rawData = std::vector<std::uint8_t>{1, 0, 0xEE};
    }
    kit.samples.push_back(sample);
    kit.sampleMap[std::size_t(j)] = static_cast<std::uint8_t>(j);
  }
  // Run for both file layouts, since the older one keeps sample data apart from the headers.
  for (std::uint16_t version : {std::uint16_t{0x0104}, std::uint16_t{0x0102}}) {
    SCOPED_TRACE(version);
    XmModule module;
    module.version = version;
    module.add_pattern(1);
    module.instruments = {kit, one_sample_instrument(XmSample::of({5, 6, 7}))};
    Loaded context = load_checked(module);
    ASSERT_TRUE(context);
    const Instrument& loaded = context->instruments[0];
    EXPECT_EQ(loaded.sampleCount, 16);
    // Sample 15 is 8-bit, so j + 2 = 17 is widened to 17 * 256.
    EXPECT_EQ(loaded.samples[15]->data[1], 17 * 256);
    // Sample 14 is 16-bit and keeps 16 as written.
    EXPECT_EQ(loaded.samples[14]->data[1], 16);  // 16-bit
    // Map entries naming samples past 16 are kept and play emptySample.
    EXPECT_EQ(loaded.sampleMap[22], 22);
    const Sample& next = *context->instruments[1].samples[0];
    // The next instrument's sample is found only if the data of all 23 samples was skipped.
    ASSERT_EQ(next.length, 3u);
    EXPECT_EQ(std::vector<std::int16_t>(next.data, next.data + 3), (std::vector<std::int16_t>{5 * 256, 6 * 256, 7 * 256}));
  }
}

// Counts read calls, to show how far the loader walks the file.
int stream_reads = 0;

void counting_read(void* buffer, std::int32_t count, void* handle) {
  ++stream_reads;
  byte_stream_read(buffer, count, handle);
}

// A sample count of 65535 with a few headers in the file: the walk over the samples not kept
// ends with the file, not 65519 headers later.
TEST(XmLoad, SamplesNotKeptAreWalkedOnlyAsFarAsTheFileGoes) {
  XmModule module = module_with_sample(XmSample::of({1, 2}));
  // Twenty sample headers are written, against a declared count of 65535.
  module.instruments[0].samples.resize(20, XmSample::of({9}));
  module.instruments[0].sampleCount = 0xFFFF;
  const std::vector<std::uint8_t> bytes = xm_bytes(module);
  player_set_hooks({byte_stream_open, byte_stream_close, counting_read, byte_stream_seek, byte_stream_tell,
                   nullptr, nullptr, nullptr});
  ByteStream stream{bytes};
  stream_reads = 0;
  // Loads through the counting hooks directly, so every read is counted.
  Loaded context(module_context_create(&stream, nullptr));
  ASSERT_TRUE(context);
  EXPECT_EQ(module_invariant_failure(context.get()), nullptr);
  EXPECT_EQ(context->instruments[0].sampleCount, 16);
  // A bound of 100 reads fails if the loader tried all 65519 headers not kept.
  EXPECT_LT(stream_reads, 100);
}

// edit changes the module before it is written. loads says whether a context must come back;
// check, if set, inspects that context.
struct HeaderCase {
  const char* name;
  void (*edit)(XmModule&);
  bool loads;
  void (*check)(const ModuleContext&);
};

// Refused: no channels, 33 channels, 257 patterns, 257 rows, and sample lengths the file cannot
// hold. Clamped: song length to 1..256, restart to 0, BPM to 125, speed to 6, 0 rows to 64,
// instruments to 128.
TEST(XmLoad, HostileHeaderValuesAreRefusedOrClamped) {
  const std::vector<HeaderCase> cases = {
      {"no channels", [](XmModule& m) { m.channels = 0; }, false, nullptr},
      {"33 channels", [](XmModule& m) { m.channels = 33; }, false, nullptr},
      {"257 patterns", [](XmModule& m) { m.patternCount = 257; }, false, nullptr},
      {"257 rows", [](XmModule& m) { m.patterns[0].rows = 257; }, false, nullptr},
      {"song length 0 plays order 0", [](XmModule& m) { m.songLength = 0; m.patterns.clear(); },
       true, [](const ModuleContext& c) { EXPECT_EQ(c.songLength, 1); EXPECT_EQ(c.patternCount, 1); }},
      {"song length beyond the order table", [](XmModule& m) { m.songLength = 0xFFFF; },
       true, [](const ModuleContext& c) { EXPECT_EQ(c.songLength, 256); }},
      {"restart outside the song", [](XmModule& m) { m.restart = 1; },
       true, [](const ModuleContext& c) { EXPECT_EQ(c.restartPosition, 0); }},
      {"BPM 0", [](XmModule& m) { m.bpm = 0; }, true, [](const ModuleContext& c) { EXPECT_EQ(c.defaultBpm, 125); }},
      {"negative BPM", [](XmModule& m) { m.bpm = 0x8000; }, true, [](const ModuleContext& c) { EXPECT_EQ(c.defaultBpm, 125); }},
      {"speed 0", [](XmModule& m) { m.speed = 0; }, true, [](const ModuleContext& c) { EXPECT_EQ(c.defaultSpeed, 6); }},
      {"0 rows", [](XmModule& m) { m.patterns[0].rows = 0; }, true, [](const ModuleContext& c) { EXPECT_EQ(c.patterns[0].rows, 64); }},
      {"256 rows", [](XmModule& m) { m.patterns[0].rows = 256; }, true, [](const ModuleContext& c) { EXPECT_EQ(c.patterns[0].rows, 256); }},
      {"200 instruments in a short file", [](XmModule& m) { m.instrumentCount = 200; },
       true, [](const ModuleContext& c) { EXPECT_EQ(c.instrumentCount, 128); }},
      {"instrument header size 0", [](XmModule& m) { m.instruments[0].headerSize = 0; },
       true, [](const ModuleContext& c) { EXPECT_EQ(c.instruments[0].samples[0]->data[1], 2 * 256); }},
      {"huge instrument header size", [](XmModule& m) { m.instruments[0].headerSize = 0xFFFFFFF0; },
       true, [](const ModuleContext& c) { EXPECT_EQ(c.instruments[0].samples[0]->length, 0u); }},
      {"huge module header size", [](XmModule& m) { m.headerSize = 0xFFFFFFFF; }, true, nullptr},
      {"sample of 4 GB in a small file", [](XmModule& m) { m.instruments[0].samples[0].lengthBytes = 0xFFFFFFFF; }, false, nullptr},
      {"16-bit sample of 2 G frames", [](XmModule& m) {
         // 0xFFFFFFFE bytes make 2^31 - 1 16-bit frames, more than the file holds.
         m.instruments[0].samples[0].sixteenBit = true;
         m.instruments[0].samples[0].lengthBytes = 0xFFFFFFFE;
       }, false, nullptr},
      // Samples beyond 16 are never allocated, and their headers and data are passed over
      // only as far as the file goes.
      {"skipped sample of 4 GB", [](XmModule& m) {
         // Sample 16 is the seventeenth, so it is walked over but never allocated.
         m.instruments[0].samples.resize(17, XmSample::of({9}));
         m.instruments[0].samples[16].lengthBytes = 0xFFFFFFFF;
         m.instruments.push_back(one_sample_instrument(XmSample::of({4})));
       }, true, [](const ModuleContext& c) {
         EXPECT_EQ(c.instruments[0].samples[0]->data[1], 2 * 256);
         // The huge skipped length runs past the file's end, so instrument 1 loads with no
         // samples.
         EXPECT_EQ(c.instruments[1].sampleCount, 0);  // its header lies past the end
       }},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    XmModule module = module_with_sample(XmSample::of({1, 2}));
    c.edit(module);
    Loaded context = load(module);
    // A refused load ends the case; a clamped one must still pass the invariant check.
    ASSERT_EQ(context != nullptr, c.loads);
    if (!context) continue;
    EXPECT_EQ(module_invariant_failure(context.get()), nullptr) << module_invariant_failure(context.get());
    if (c.check) c.check(*context);
  }
}

// Files before version 1.04 keep instrument and sample headers first, patterns (with a one-byte
// row count) next and all sample data last.
TEST(XmLoad, OlderLayoutReadsInstrumentsBeforePatternsAndDataLast) {
  // Version 0x0102 selects the older layout.
  XmModule module;
  module.version = 0x0102;
  module.orders = {0, 1, 2};
  // 256 rows must survive the older one-byte row count.
  module.add_pattern(256);
  module.add_pattern(1);
  module.add_pattern(64);
  module.set(0, 255, 3, {49, 2, 0x40, 0x0F, 0x03});
  module.set(1, 0, 0, {97, 1, 0, 0, 0});
  module.set(2, 63, 1, {12, 1, 0, 0, 0});
  module.instruments.push_back(one_sample_instrument(XmSample::of({10, -20, 30}).loop(1, 1, 2)));
  module.instruments.push_back(XmInstrument{});
  module.instruments.push_back(one_sample_instrument(XmSample::of({-300, 400}, true)));
  Loaded context = load_checked(module);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->patterns[0].rows, 256);
  EXPECT_EQ(context->patterns[1].rows, 1);
  EXPECT_EQ(context->patterns[2].rows, 64);
  EXPECT_EQ(cell(*context, 0, 255, 3).note, 49);
  EXPECT_EQ(cell(*context, 0, 255, 3).param, 3);
  EXPECT_EQ(cell(*context, 1, 0, 0).note, kNoteKeyOff);
  EXPECT_EQ(cell(*context, 2, 63, 1).note, 12);
  const Sample& eight = *context->instruments[0].samples[0];
  // Loop start 1, length 2 ends at frame 3, so the guard data[3] repeats data[1], -20 * 256.
  EXPECT_EQ(std::vector<std::int16_t>(eight.data, eight.data + 4), (std::vector<std::int16_t>{10 * 256, -20 * 256, 30 * 256, -20 * 256}));
  // Instrument 1 is empty in the older layout too, and the third instrument's data is still found
  // after it.
  EXPECT_EQ(context->instruments[1].sampleCount, 0);
  const Sample& sixteen = *context->instruments[2].samples[0];
  EXPECT_EQ(sixteen.data[0], -300);
  EXPECT_EQ(sixteen.data[1], 400);
}

TEST(XmLoad, TruncatedModuleLoadsWithSilenceForWhatIsMissing) {
  // One hundred frames of 20: the writer stores a delta of 20, then 99 zeros.
  XmModule module = module_with_sample(XmSample::of(std::vector<std::int16_t>(100, 20)));
  std::vector<std::uint8_t> bytes = xm_bytes(module);
  // Cutting 60 bytes leaves 40 of the 100 one-byte deltas.
  bytes.resize(bytes.size() - 60);  // cut off the last 60 deltas (all 0: the value holds at 20)
  Loaded context(load_xm_bytes(bytes));
  ASSERT_TRUE(context);
  EXPECT_EQ(module_invariant_failure(context.get()), nullptr);
  const Sample& sample = *context->instruments[0].samples[0];
  EXPECT_EQ(sample.length, 100u);
  EXPECT_EQ(sample.data[39], 20 * 256);
  // Frames past the end of the file are 0, not the last value read.
  EXPECT_EQ(sample.data[40], 0);
  EXPECT_EQ(sample.data[99], 0);
}

TEST(XmLoad, PatternDataRunningPastTheFileReadsAsEmptyCells) {
  XmModule module;
  module.channels = 32;
  module.add_pattern(256);
  module.set(0, 0, 0, {1, 1, 0, 0, 0});
  std::vector<std::uint8_t> bytes = xm_bytes(module);
  // The file ends partway into the pattern data, so the rest of the cells have no bytes behind
  // them.
  bytes.resize(60 + 276 + 9 + 3);
  Loaded context(load_xm_bytes(bytes));
  ASSERT_TRUE(context);
  EXPECT_EQ(module_invariant_failure(context.get()), nullptr);
  EXPECT_EQ(cell(*context, 0, 0, 0).instrument, 1);
  // The last cell, row 255 channel 31, has no bytes in the file and reads as empty.
  EXPECT_EQ(cell(*context, 0, 255, 31).note, 0);
}

}  // namespace
