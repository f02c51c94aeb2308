// The in-memory model of a loaded XM module and the voice table.
//
// The XM loader (module/xm_load.cpp) fills a ModuleContext; the sequencer reads it once per
// tick and writes the channel and voice state; the mixer reads only the voices and writes back
// their play positions and volume ramps. Records here are plain data: a ModuleContext owns
// everything loaded for it and is released by module_context_free (player/player.h).
//
// Glossary (the words the player, sequencer and mixer use):
//   sample      one recorded instrument sound, or one 16-bit value of it, by context.
//   frame       one sample value per channel at one instant. Samples are mono, so positions and
//               lengths inside a Sample are counted in frames of one int16 each; the output is
//               stereo at 44,100 frames per second.
//   block       a run of output frames mixed at once and handed to the device.
//   tick        the sequencer's clock step: framesPerTick output frames, set by the BPM.
//   row         one line of a pattern; it lasts `speed` ticks (plus any pattern delay).
//   order       an entry of the song's play list (`orders`), naming a pattern.
//   voice       one sounding sample as the mixer sees it; channel c sounds through voice c or
//               voice c + 32.
//
// Number formats:
//   All sample data in memory is absolute signed 16-bit PCM, whatever its width in the file.
//   Positions and steps are unsigned 32.32 fixed point: `position` / `step` hold the integer
//   frames, `positionFraction` / `stepFraction` the fraction in units of 2^-32 frame.
//   Module volumes (sample volume, global volume, envelope y) are on the XM scale 0..64
//   (global volume up to 128 during player fades); mixer levels and panning are on 0..255.
//   `currentLeftLevel` / `currentRightLevel` are levels times 256.
//
// Invariants kept by the loader for every context it returns:
//   - loopStart + loopLength <= length, loopLength >= 1 when length > 0;
//   - data has length + 8 entries, the ones after the sample zero except the loop guard entry
//     data[loopStart + loopLength]: a copy of data[loopStart] for a forward loop, of
//     data[loop end - 1] for a ping-pong loop, 0 without a loop;
//   - every pattern named in orders[0 .. songLength-1] exists with rows * channelCount cells;
//   - 1 <= channelCount <= 32, 1 <= songLength <= 256, restartPosition < songLength,
//     rows 1..256, defaultSpeed >= 1, defaultBpm >= 1;
//   - a cell's note is 0, 1..96 or kNoteKeyOff; its instrument is 0..128;
//   - envelope point counts are at most 12, and sustain and loop indexes lie below the count.
//
// A ModuleContext is created zeroed with new (it holds atomics); the loader allocates its
// arrays zeroed with new[] and module_context_free releases them.
//
// Threads: records are written by the main thread while loading; during playback the output
// thread (mixer and sequencer) owns the voices and the position fields.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

struct ModuleContext;

// Largest tables the player keeps; module values beyond them are refused or clamped on load.
inline constexpr int kMaxChannels = 32;
inline constexpr int kMaxOrders = 256;
inline constexpr int kMaxSamplesPerInstrument = 16;
inline constexpr int kNoteCount = 96;
inline constexpr int kEnvelopePoints = 20;       // room in each envelope
inline constexpr int kFileEnvelopePoints = 12;  // points an XM instrument stores
inline constexpr int kVoiceCount = 256;
inline constexpr int kMixedVoiceCount = 64;     // voices 0..63 are the only ones mixed
inline constexpr int kSampleGuardFrames = 8;    // zero frames allocated after every sample

inline constexpr std::uint8_t kNoteKeyOff = 255;

// Sample::loopKind values.
inline constexpr std::uint8_t LOOP_NONE = 1;
inline constexpr std::uint8_t LOOP_FORWARD = 2;
inline constexpr std::uint8_t LOOP_PING_PONG = 4;

// Instrument volumeType / panningType bits.
inline constexpr std::uint8_t ENVELOPE_ON = 1;
inline constexpr std::uint8_t ENVELOPE_SUSTAIN = 2;
inline constexpr std::uint8_t ENVELOPE_LOOP = 4;

// ModuleContext::flags bit 0: linear frequency table (clear: Amiga periods).
inline constexpr std::uint16_t MODULE_LINEAR_FREQUENCIES = 1;

// One pattern cell as stored in memory; five bytes.
struct PatternCell {
  std::uint8_t note;        // 0 none, 1..96 a note, 255 key-off
  std::uint8_t instrument;  // 0 none, 1..128 (1-based)
  std::uint8_t volume;      // volume-column byte as in the file
  std::uint8_t effect;
  std::uint8_t param;
};
static_assert(sizeof(PatternCell) == 5);

// Cell of row r, channel c is cells[r * channelCount + c]. cells is owned; null only for a
// pattern the loader never reached (a failed load).
struct Pattern {
  std::int32_t rows;
  PatternCell* cells;
};

struct EnvelopePoint {
  std::uint16_t x;  // tick position
  std::uint16_t y;  // value 0..64
};

struct Sample {
  std::int16_t* data;        // length + 8 entries, null when length is 0; owned
  std::uint32_t length;      // frames
  std::uint32_t loopStart;   // frames; 0 without a loop
  std::uint32_t loopLength;  // frames; equals length without a loop
  std::uint8_t volume;       // 0..64
  std::int8_t finetune;
  std::int32_t panning;      // 0..255
  std::uint8_t bits;         // width in the file; 16 for every sample with data once loaded
  std::uint8_t loopKind;     // LOOP_NONE, LOOP_FORWARD or LOOP_PING_PONG (0 only in emptySample)
  std::int8_t relativeNote;  // semitones
};

struct Instrument {
  std::int32_t sampleCount;  // 0..16
  // Slots 0..sampleCount-1 are owned; the rest point at emptySample (null only in an
  // instrument a failed load did not finish).
  std::array<Sample*, kMaxSamplesPerInstrument> samples;
  std::array<std::uint8_t, kNoteCount> sampleMap;  // sample slot for each note
  std::array<EnvelopePoint, kEnvelopePoints> volumeEnvelope;   // first 12 from the file
  std::array<EnvelopePoint, kEnvelopePoints> panningEnvelope;
  std::uint8_t volumePointCount;  // at most 12
  std::uint8_t panningPointCount;
  std::uint8_t volumeSustainPoint;  // point indexes, below the point count
  std::uint8_t volumeLoopStart;
  std::uint8_t volumeLoopEnd;
  std::uint8_t panningSustainPoint;
  std::uint8_t panningLoopStart;
  std::uint8_t panningLoopEnd;
  std::uint8_t volumeType;   // ENVELOPE_* bits; 0 whenever volumePointCount < 2
  std::uint8_t panningType;  // 0 whenever panningPointCount < 2
  std::uint8_t vibratoType;
  std::uint8_t vibratoSweep;
  std::uint8_t vibratoDepth;
  std::uint8_t vibratoRate;
  std::uint16_t fadeout;  // twice the file's value
};

// Driver run once per tick by the mixer; the loader installs the sequencer's player_tick.
using TickFunction = void (*)(ModuleContext* context);

// Optional supplier of sample data, given at context creation. It fills buffer (room for
// byteCount bytes and more) with absolute PCM of the file's width: signed 8-bit or
// little-endian signed 16-bit. Indexes are 0-based. Runs on the loading thread.
using SampleLoadHook = void (*)(void* buffer, std::uint32_t byteCount, int bits, int instrumentIndex,
                                int sampleIndex);

struct ModuleContext {
  Pattern* patterns;        // patternCount entries, owned
  Instrument* instruments;  // instrumentCount entries, owned
  std::int32_t framesLeftInTick;  // frames the mixer may still mix before the next tick is due
  std::int32_t framesPerTick;     // derived from bpm by set_bpm
  std::int16_t songLength;        // valid entries in orders, 0..256
  std::int16_t restartPosition;   // order index after the last order, below songLength
  std::int16_t channelCount;      // 1..32
  std::int32_t usedPatternCount;  // 1 + highest pattern in orders[0..songLength-1]; 0 if none
  std::int32_t patternCount;      // max(usedPatternCount, the file's pattern count)
  std::int16_t instrumentCount;
  std::uint16_t flags;            // MODULE_LINEAR_FREQUENCIES
  std::int16_t defaultSpeed;      // ticks per row at start
  std::int16_t defaultBpm;
  std::array<std::uint8_t, kMaxOrders> orders;
  std::uint8_t initialGlobalVolume;  // 64
  // The two volumes are shared with the host thread (fades, volume controls) without locks.
  // They carry no other data, so relaxed loads and stores are enough.
  std::atomic<std::int32_t> targetGlobalVolume;  // 0..128, where fades move globalVolume
  std::atomic<std::int32_t> globalVolume;  // 0..64 from the module's commands, up to 128 by fades
  std::uint8_t globalSlideMemory;
  std::int32_t tick;                 // tick within the row; 0 is the row tick
  std::int32_t speed;                // ticks per row
  std::int32_t bpm;
  std::int32_t row;
  std::int32_t orderPosition;
  std::int32_t patternDelayTicks;
  std::int32_t nextRow;              // -1 for none
  std::int32_t nextOrder;            // -1 for none
  std::int32_t elapsedMs;            // audio mixed since playback started
  TickFunction tickFunction;
  SampleLoadHook sampleLoadHook;  // may be null
};

// Which way a voice moves through its sample: forward from each trigger, turned by the mixer at
// the ends of a ping-pong loop. A zeroed voice holds neither; the mixer takes that as forward.
enum class PlayDirection : std::int32_t { forward = 1, backward = 2 };

// The state of one sounding sample, as the mixer sees it.
struct Voice {
  std::int32_t index;        // own slot in voices
  std::int32_t frequency;    // Hz
  std::int32_t volume;       // 0..255
  std::int32_t panning;      // 0..255
  std::uint32_t startOffset;  // frames, for the next trigger; cleared when used
  Sample* sample;        // null: silent
  std::int32_t leftLevel;     // target levels 0..255
  std::int32_t rightLevel;
  std::uint32_t position;          // 32.32 play position, integer frames
  std::uint32_t positionFraction;  // ... and the fraction
  std::uint32_t stepFraction;      // 32.32 step per output frame, fraction
  std::int32_t step;               // ... integer part; 1 after reset
  PlayDirection direction;         // backward only while a ping-pong loop plays back
  std::int32_t lastLeftLevel;      // leftLevel when the current ramp began
  std::int32_t lastRightLevel;
  std::int32_t currentLeftLevel;   // level now applied, times 256
  std::int32_t currentRightLevel;
  float leftRampStep;         // gain change per output frame during a ramp
  float rightRampStep;
  std::int32_t rampFramesLeft;     // 0 when no ramp runs
};

// The one zero-filled sample shared by every unused instrument slot; never freed, never written.
extern Sample emptySample;

// The process-wide voice table. Reset at play start (reset_playing_state); 0..63 are mixed.
extern std::array<Voice, kVoiceCount> voices;
