// The default mode: header, orders, patterns row by row, instruments,
// their envelopes and samples, as the loader left them.
#include <string>

#include "tools/xmtool/xmtool.h"

namespace {

// Any kind other than forward or ping-pong reads as none.
const char* loop_name(std::uint8_t kind) {
  return kind == LOOP_FORWARD ? "forward" : kind == LOOP_PING_PONG ? "ping-pong" : "none";
}

void print_header(const ModuleContext& m, const std::string& path, std::FILE* out) {
  std::fprintf(out, "Module %s\n", path.c_str());
  std::fprintf(out, "  channels %d, song length %d, restart %d\n", m.channelCount, m.songLength, m.restartPosition);
  std::fprintf(out, "  patterns %d (named in orders %d), instruments %d\n", m.patternCount, m.usedPatternCount,
               m.instrumentCount);
  std::fprintf(out, "  %s frequencies, speed %d, BPM %d\n",
               (m.flags & MODULE_LINEAR_FREQUENCIES) ? "linear" : "Amiga", m.defaultSpeed, m.defaultBpm);
}

// Sixteen order entries go on each line in hex: entry 0 starts a new indented line, entries 1 to
// 15 follow after a space, and entry 16 starts the next line.
void print_orders(const ModuleContext& m, std::FILE* out) {
  std::fprintf(out, "\nOrders:");
  for (int i = 0; i < m.songLength; ++i) std::fprintf(out, "%s%02X", i % 16 ? " " : "\n  ", m.orders[i]);
  std::fprintf(out, "\n");
}

void print_pattern(const ModuleContext& m, int index, std::FILE* out) {
  const Pattern& pattern = m.patterns[index];
  std::fprintf(out, "\nPattern %02X, %d rows\n", index, pattern.rows);
  for (int row = 0; row < pattern.rows; ++row) {
    std::string line;
    // Cells are stored row by row with channelCount cells per row: with 4 channels, row 2 channel
    // 1 is cell 9.
    for (int c = 0; c < m.channelCount; ++c) line += " | " + cell_text(pattern.cells[row * m.channelCount + c]);
    std::fprintf(out, "  %02X%s\n", row, line.c_str());
  }
}

void print_envelope(const char* name, const std::array<EnvelopePoint, kEnvelopePoints>& points,
                    std::uint8_t count, std::uint8_t type, std::uint8_t sustain, std::uint8_t loop_start, std::uint8_t loop_end,
                    std::FILE* out) {
  std::fprintf(out, "    %s envelope: %s", name, (type & ENVELOPE_ON) ? "on" : "off");
  // Sustain and loop points are printed only when their type bit is set, whatever values are
  // stored.
  if (type & ENVELOPE_SUSTAIN) std::fprintf(out, ", sustain at point %d", sustain);
  if (type & ENVELOPE_LOOP) std::fprintf(out, ", loop points %d-%d", loop_start, loop_end);
  std::fprintf(out, "; %d points:", count);
  // count is used as given and must not exceed kEnvelopePoints, since points is indexed here
  // without a check.
  for (int i = 0; i < count; ++i) std::fprintf(out, " (%d,%d)", points[i].x, points[i].y);
  std::fprintf(out, "\n");
}

// The sample map as runs of notes: "C-0..B-7 -> 0".
void print_sample_map(const Instrument& instrument, std::FILE* out) {
  std::fprintf(out, "    sample map:");
  int start = 0;
  // sampleMap[n] belongs to note n + 1, and a run is closed when the next entry differs or when
  // note reaches kNoteCount; the run's last note is note_name(note). For example, entries 0 to 11
  // mapping to 0 and entry 12 mapping to 1 print "C-0..B-0->0" at note 12, and a new run starts at
  // 12.
  for (int note = 1; note <= kNoteCount; ++note) {
    if (note < kNoteCount && instrument.sampleMap[note] == instrument.sampleMap[start]) continue;
    std::fprintf(out, " %s..%s->%d", note_name(static_cast<std::uint8_t>(start + 1)).c_str(),
                 note_name(static_cast<std::uint8_t>(note)).c_str(), instrument.sampleMap[start]);
    start = note;
  }
  std::fprintf(out, "\n");
}

void print_sample(const Sample& s, int index, std::FILE* out) {
  std::fprintf(out, "    sample %d: %u frames, loop %s %u+%u, volume %d, finetune %d, panning %d, relative note %d",
               index, s.length, loop_name(s.loopKind), s.loopStart, s.loopLength, s.volume, s.finetune,
               s.panning, s.relativeNote);
  if (s.data) {
    std::fprintf(out, ", first frames");
    // This prints at most the first four frames, and fewer for a shorter sample.
    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(s.length, 4); ++k) std::fprintf(out, " %d", s.data[k]);
  }
  std::fprintf(out, "\n");
}

void print_instrument(const Instrument& instrument, int index, std::FILE* out) {
  // Instruments are numbered from 1 here, so index 0 prints as 01.
  std::fprintf(out, "\nInstrument %02X: %d samples, fadeout %d, auto-vibrato type %d sweep %d depth %d rate %d\n",
               index + 1, instrument.sampleCount, instrument.fadeout, instrument.vibratoType,
               instrument.vibratoSweep, instrument.vibratoDepth, instrument.vibratoRate);
  // An instrument without samples gets only this line, with no envelopes and no sample map.
  if (instrument.sampleCount == 0) return;
  print_envelope("volume", instrument.volumeEnvelope, instrument.volumePointCount, instrument.volumeType,
                 instrument.volumeSustainPoint, instrument.volumeLoopStart, instrument.volumeLoopEnd, out);
  print_envelope("panning", instrument.panningEnvelope, instrument.panningPointCount, instrument.panningType,
                 instrument.panningSustainPoint, instrument.panningLoopStart, instrument.panningLoopEnd, out);
  print_sample_map(instrument, out);
  for (int j = 0; j < instrument.sampleCount; ++j) print_sample(*instrument.samples[j], j, out);
}

int run_dump(ModuleContext& m, const ToolOptions& options, std::FILE* out) {
  print_header(m, options.path, out);
  print_orders(m, out);
  // All patternCount patterns are printed, not only the ones the orders name.
  for (int p = 0; p < m.patternCount; ++p) print_pattern(m, p, out);
  for (int i = 0; i < m.instrumentCount; ++i) print_instrument(m.instruments[i], i, out);
  return 0;
}

// The static registration adds this mode to main's list before main runs.
const ToolMode dump_mode{"dump", "header, orders, patterns, instruments, envelopes, samples (default)", run_dump};
const ModeRegistration registration{dump_mode};

}  // namespace

std::string note_name(std::uint8_t note) {
  static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note == 0) return "...";
  if (note == kNoteKeyOff) return "===";
  if (note > kNoteCount) return "???";
  // Notes count from 1 at C-0: note 49 gives (49 - 1) % 12 = 0, which is "C-", and (49 - 1) / 12 =
  // 4, so the result is "C-4".
  return std::string(names[(note - 1) % 12]) + std::to_string((note - 1) / 12);
}

std::string cell_text(const PatternCell& cell) {
  char text[24];
  const char* effect_digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Each field is copied into its own string straight after snprintf, so reusing text for the next
  // field leaves it unchanged.
  std::string instrument = cell.instrument ? (std::snprintf(text, sizeof text, "%02X", cell.instrument), text) : "..";
  std::string volume = cell.volume ? (std::snprintf(text, sizeof text, "%02X", cell.volume), text) : "..";
  std::string effect = "...";
  // The effect is shown when either effect or param is nonzero: effect 15 with param 6 gives
  // "F06", and effect 0 with param 0x37 gives "037"; effects from 36 up show as '?'.
  if (cell.effect || cell.param) {
    const char digit = cell.effect < 36 ? effect_digits[cell.effect] : '?';
    std::snprintf(text, sizeof text, "%c%02X", digit, cell.param);
    effect = text;
  }
  return note_name(cell.note) + " " + instrument + " " + volume + " " + effect;
}
