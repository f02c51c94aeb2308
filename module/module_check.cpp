// The invariant check behind module_invariant_failure.
// Reads the context only; runs on the thread that loaded it.
#include "module/module_check.h"

namespace {

// Gives null when the sample holds every invariant, else the first broken one. The shared
// emptySample passes without further checks, and a zero-length sample must carry no data.
const char* check_sample(const Sample* sample) {
  if (!sample) return "null sample slot";
  if (sample == &emptySample) return nullptr;
  if (sample->length == 0) return sample->data ? "empty sample with data" : nullptr;
  if (!sample->data) return "sample without data";
  if (sample->loopLength == 0) return "empty loop";
  // Widened to 64 bits so the sum cannot wrap. For example, loopStart 0xFFFFFFF0 plus loopLength
  // 0x20 would give 0x10 in 32 bits and slip past this test.
  if (std::uint64_t{sample->loopStart} + sample->loopLength > sample->length) return "loop past sample end";
  if (sample->bits != 16) return "sample not widened to 16 bits";
  // The test above keeps end at or below length, so it fits in 32 bits. data[end] is the guard
  // entry after the loop. For an unlooped sample it is data[length], one past the frames.
  const std::uint32_t end = sample->loopStart + sample->loopLength;
  switch (sample->loopKind) {
    case LOOP_NONE:
      if (sample->loopStart != 0 || end != sample->length) return "unlooped sample with a loop";
      return sample->data[end] == 0 ? nullptr : "unlooped guard not zero";
    case LOOP_FORWARD:
      return sample->data[end] == sample->data[sample->loopStart] ? nullptr : "forward guard wrong";
    case LOOP_PING_PONG:
      // loopLength is at least 1 here, so end - 1 is never before loopStart. The guard repeats the
      // loop's last frame.
      return sample->data[end] == sample->data[end - 1] ? nullptr : "ping-pong guard wrong";
    default:
      return "unknown loop kind";
  }
}

// Mirrors the loader's limit_envelope: the count is cut to kFileEnvelopePoints, and the type is
// cleared below 2 points. With a count of 0 the indices go unchecked, but the loop order is still
// checked.
const char* check_envelope(std::uint8_t count, std::uint8_t sustain, std::uint8_t loop_start, std::uint8_t loop_end, std::uint8_t type) {
  if (count > kFileEnvelopePoints) return "too many envelope points";
  if (count < 2 && type != 0) return "envelope on with fewer than 2 points";
  if (count > 0 && (sustain >= count || loop_start >= count || loop_end >= count)) return "envelope index outside points";
  return loop_start <= loop_end ? nullptr : "envelope loop reversed";
}

const char* check_instrument(const Instrument& instrument) {
  // Every one of the kMaxSamplesPerInstrument slots is checked. Unused slots must point at
  // emptySample, as read_sample_headers leaves them.
  if (instrument.sampleCount < 0 || instrument.sampleCount > kMaxSamplesPerInstrument) return "sample count";
  for (int j = 0; j < kMaxSamplesPerInstrument; ++j) {
    const Sample* sample = instrument.samples[j];
    if (j >= instrument.sampleCount && sample != &emptySample) return "unused slot not emptySample";
    if (const char* failure = check_sample(sample)) return failure;
  }
  if (const char* failure = check_envelope(instrument.volumePointCount, instrument.volumeSustainPoint,
                                           instrument.volumeLoopStart, instrument.volumeLoopEnd,
                                           instrument.volumeType)) {
    return failure;
  }
  return check_envelope(instrument.panningPointCount, instrument.panningSustainPoint,
                        instrument.panningLoopStart, instrument.panningLoopEnd, instrument.panningType);
}

const char* check_pattern(const Pattern& pattern, int channel_count) {
  if (pattern.rows < 1 || pattern.rows > 256 || !pattern.cells) return "pattern rows or cells";
  // The cells hold rows × channel_count entries, so the count never exceeds 256 × kMaxChannels.
  for (std::int32_t i = 0; i < pattern.rows * channel_count; ++i) {
    const PatternCell& cell = pattern.cells[i];
    // Matches finish_cell's output: a note from 0 to kNoteCount, or kNoteKeyOff.
    if (cell.note > kNoteCount && cell.note != kNoteKeyOff) return "note out of range";
    if (cell.instrument > 128) return "instrument out of range";
  }
  return nullptr;
}

const char* check_header(const ModuleContext& context) {
  if (context.channelCount < 1 || context.channelCount > kMaxChannels) return "channel count";
  if (context.songLength < 1 || context.songLength > kMaxOrders) return "song length";
  // The restart position must index an existing order.
  if (context.restartPosition < 0 || context.restartPosition >= context.songLength) return "restart position";
  if (context.defaultSpeed < 1 || context.defaultBpm < 1) return "speed or BPM";
  if (context.patternCount < context.usedPatternCount || !context.patterns) return "pattern table";
  if (context.instrumentCount < 0 || (context.instrumentCount > 0 && !context.instruments)) return "instrument table";
  // xm_load always sets the initial global volume to 64, so any other value is a failure.
  if (!context.tickFunction || context.initialGlobalVolume != 64) return "tick function or volume";
  for (int i = 0; i < context.songLength; ++i) {
    if (context.orders[i] >= context.patternCount) return "order names a missing pattern";
  }
  return nullptr;
}

}  // namespace

// The header is checked first, so channelCount and the pattern and instrument tables are valid
// before they are walked. Only the first failure is reported.
const char* module_invariant_failure(const ModuleContext* context) {
  if (!context) return "no context";
  if (const char* failure = check_header(*context)) return failure;
  for (std::int32_t p = 0; p < context->patternCount; ++p) {
    if (const char* failure = check_pattern(context->patterns[p], context->channelCount)) return failure;
  }
  for (std::int32_t i = 0; i < context->instrumentCount; ++i) {
    if (const char* failure = check_instrument(context->instruments[i])) return failure;
  }
  return nullptr;
}
