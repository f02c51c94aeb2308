// XM modules built in code, cell by cell, for the player and
// sequencer tests, and an in-memory stream to load them through the player's hooks.
//
// XmModule holds what a test wants the file to say; xm_bytes() lays it out exactly as an XM
// file (little-endian, packed patterns, delta-coded sample data). Every header field can be
// overridden with a raw value, so tests can also write the broken files the loader must
// survive. Tests only; single-threaded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "module/hooks.h"
#include "module/module.h"

struct XmCell {
  std::uint8_t note = 0;  // as in the file: 97 is key-off
  std::uint8_t instrument = 0;
  std::uint8_t volume = 0;
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
};

struct XmPattern {
  std::uint16_t rows = 64;
  std::vector<XmCell> cells;  // rows * channels, filled by set(); empty means all empty
  bool packed = true;         // false: every cell as five plain bytes
  // Raw pattern data written in place of the cells, and a packed-size field to write
  // instead of the real size (0 makes the loader read nothing).
  std::optional<std::vector<std::uint8_t>> rawData;
  std::optional<std::uint16_t> packedSize;

  void set(int row, int channel, int channels, XmCell cell);
};

struct XmEnvelope {
  static XmEnvelope of(std::vector<EnvelopePoint> points, std::uint8_t type, std::uint8_t sustain = 0,
                       std::uint8_t loop_start = 0, std::uint8_t loop_end = 0);
  std::vector<EnvelopePoint> points;  // written up to 12; pointCount says how many count
  std::optional<std::uint8_t> pointCount;  // default: points.size()
  std::uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
  std::uint8_t type = 0;  // ENVELOPE_* bits
};

struct XmSample {
  static XmSample of(std::vector<std::int16_t> frames, bool sixteen_bit = false);
  XmSample& loop(std::uint8_t type, std::uint32_t start, std::uint32_t length);  // frames
  std::vector<std::int16_t> frames;  // absolute values; 8-bit samples use the low byte only
  bool sixteenBit = false;
  std::uint8_t loopType = 0;  // the file's type bits 0..3 (1 forward, 2 ping-pong)
  std::uint32_t loopStart = 0, loopLength = 0;  // in frames; written as bytes
  std::uint8_t volume = 64;
  std::int8_t finetune = 0;
  std::uint8_t panning = 128;
  std::int8_t relativeNote = 0;
  // Raw byte values written instead of the computed ones (for broken files).
  std::optional<std::uint32_t> lengthBytes, loopStartBytes, loopLengthBytes;
  std::optional<std::vector<std::uint8_t>> rawData;  // written instead of the encoded frames
};

struct XmInstrument {
  std::vector<XmSample> samples;
  std::array<std::uint8_t, kNoteCount> sampleMap{};
  XmEnvelope volume, panning;
  std::uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  std::uint16_t fadeout = 0;
  std::optional<std::uint32_t> headerSize;   // default 263 with samples, 29 without
  std::optional<std::uint16_t> sampleCount;  // default samples.size()
};

struct XmModule {
  // Below 0x0104 the file takes the older layout: instrument and sample headers first, then
  // patterns with an 8-bit row count (1..256 rows), then all sample data.
  std::uint16_t version = 0x0104;
  std::uint16_t channels = 4;
  std::vector<std::uint8_t> orders{0};
  std::uint16_t restart = 0;
  std::uint16_t flags = MODULE_LINEAR_FREQUENCIES;
  std::uint16_t speed = 6;
  std::uint16_t bpm = 125;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
  // Raw header values written instead of the computed ones.
  std::optional<std::uint32_t> headerSize;  // default 276 (through the order table)
  std::optional<std::uint16_t> songLength, patternCount, instrumentCount;

  bool older_layout() const { return version < 0x0104; }
  XmPattern& add_pattern(std::uint16_t rows = 64);
  // Sets one cell of pattern p (which must exist) for this module's channel count.
  void set(int pattern, int row, int channel, XmCell cell);
};

std::vector<std::uint8_t> xm_bytes(const XmModule& module);

// Registers the player's in-memory stream hooks (module/byte_stream.h; the descriptor is a
// ByteStream), counting opens and closes.
void install_test_stream_hooks(PostMixHook post_mix = nullptr, FadedOutHook faded_out = nullptr,
                               SongEndHook song_end = nullptr);
int test_stream_open_count();
int test_stream_close_count();

// Installs the hooks and loads bytes through module_context_create; null on failure.
ModuleContext* load_xm_bytes(std::span<const std::uint8_t> bytes, SampleLoadHook hook = nullptr);
ModuleContext* load_xm(const XmModule& module, SampleLoadHook hook = nullptr);
