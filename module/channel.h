// The sequencer's per-channel playing state.
//
// Owns the process-wide `channels` table (one Channel per pattern channel, 32 at most; only
// the first channelCount are used) and the placeholder `emptyInstrument`. The playing-state
// reset (player/) zeroes the first channelCount channels and links channel c to voice c at
// play start; from then on only the tick engine writes them, on the thread that mixes.
// Other subsystems read just `voice`, the voice a channel currently drives.
//
// Units: periods are linear or Amiga period units (sequencer/pitch.h); volume 0..64 (Cxx may
// store up to 255); panning 0..255; envelope `Fixed` and `Slope` fields are 16.16 fixed point.
#pragma once

#include <array>
#include <cstdint>

#include "module/module.h"

// What the tick work changed for a channel; update_voice consumes them at the end of the tick.
inline constexpr std::uint8_t UPDATE_PITCH = 1;           // recompute frequency and step
inline constexpr std::uint8_t UPDATE_VOLUME = 2;          // recompute volume and output levels
inline constexpr std::uint8_t UPDATE_PANNING = 4;         // recompute panning and output levels
inline constexpr std::uint8_t UPDATE_TRIGGER = 8;         // start the sample on a (fresh) voice
inline constexpr std::uint8_t UPDATE_RESET_POSITION = 32;  // play position back to 0, no trigger

struct Channel {
  std::uint8_t note;         // key index 0..: the cell's note minus 1; selects the sample
  std::uint8_t updateFlags;  // UPDATE_* gathered during the current tick
  Voice* voice;         // the voice this channel drives; moves to the partner on a trigger
  Sample* sample;       // sample of the instrument and note, set on row ticks (not on porta cells)
  std::int32_t period;
  std::int32_t volume;
  std::int32_t panning;
  std::int32_t volumeDelta;  // this tick only: tremolo, tremor
  std::int32_t periodDelta;  // this tick only: arpeggio, vibrato, auto-vibrato
  std::int32_t volEnvTick;
  std::int32_t volEnvPoint;
  std::int32_t volEnvFixed;  // 16.16
  std::int32_t volEnvValue;
  std::int32_t volEnvSlope;  // 16.16 per tick
  std::uint8_t volEnvDone;
  std::int32_t panEnvTick;
  std::int32_t panEnvPoint;
  std::int32_t panEnvFixed;
  std::int32_t panEnvValue;
  std::int32_t panEnvSlope;
  std::uint8_t panEnvDone;
  std::int32_t fadeoutVolume;  // 65536 at trigger, lowered after key-off
  std::int32_t autoVibratoPosition;  // 0..255
  std::int32_t autoVibratoSweep;
  std::uint8_t keyOff;
  std::uint8_t instrument;   // the cell's instrument minus 1
  std::uint8_t realNote;     // cell note + relativeNote - 1, wrapping in 8 bits
  std::int32_t notePeriod;   // period of the row's note: tone-portamento target, note-delay period
  std::uint8_t lastEffect;   // effect number of the previous row
  std::int32_t sampleOffsetMemory;
  std::uint8_t portaDownMemory;
  std::uint8_t portaUpMemory;
  std::uint8_t extraFineDownMemory;
  std::uint8_t extraFineUpMemory;
  std::uint8_t volumeSlideMemory;
  std::uint8_t panningSlideMemory;
  std::uint8_t retrigVolume;
  std::uint8_t retrigInterval;
  std::int32_t portaTarget;
  std::uint8_t portaSpeed;
  std::int8_t vibratoPosition;  // -32..31
  std::uint8_t vibratoSpeed;
  std::uint8_t vibratoDepth;
  std::int8_t tremoloPosition;  // -32..31
  std::uint8_t tremoloSpeed;
  std::uint8_t tremoloDepth;
  std::uint8_t tremorCounter;
  std::uint8_t tremorOn;
  std::uint8_t tremorOff;
  std::int32_t loopRow;
  std::int32_t loopCount;
  std::uint8_t waveControl;  // low nibble vibrato waveform, high nibble tremolo waveform
  std::uint8_t fineVolumeMemory;
  std::uint8_t finePortaUpMemory;
  std::uint8_t finePortaDownMemory;
};

// Stands in for an instrument number the module does not have: no envelopes, no
// auto-vibrato, no fade-out. Never written.
extern const Instrument emptyInstrument;

// The process-wide channel table; see the top of this file for who writes it.
extern std::array<Channel, kMaxChannels> channels;
