// sequencer/channel.h: the sequencer's per-channel playing state.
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

#include "player/module.h"

// What the tick work changed for a channel; update_voice consumes them at the end of the tick.
inline constexpr uint8_t UPDATE_PITCH = 1;           // recompute frequency and step
inline constexpr uint8_t UPDATE_VOLUME = 2;          // recompute volume and output levels
inline constexpr uint8_t UPDATE_PANNING = 4;         // recompute panning and output levels
inline constexpr uint8_t UPDATE_TRIGGER = 8;         // start the sample on a (fresh) voice
inline constexpr uint8_t UPDATE_RESET_POSITION = 32;  // play position back to 0, no trigger

struct Channel {
  uint8_t note;         // key index 0..: the cell's note minus 1; selects the sample
  uint8_t updateFlags;  // UPDATE_* gathered during the current tick
  Voice* voice;         // the voice this channel drives; moves to the partner on a trigger
  Sample* sample;       // sample of the instrument and note, set on row ticks (not on porta cells)
  int32_t period;
  int32_t volume;
  int32_t panning;
  int32_t volumeDelta;  // this tick only: tremolo, tremor
  int32_t periodDelta;  // this tick only: arpeggio, vibrato, auto-vibrato
  int32_t volEnvTick;
  int32_t volEnvPoint;
  int32_t volEnvFixed;  // 16.16
  int32_t volEnvValue;
  int32_t volEnvSlope;  // 16.16 per tick
  uint8_t volEnvDone;
  int32_t panEnvTick;
  int32_t panEnvPoint;
  int32_t panEnvFixed;
  int32_t panEnvValue;
  int32_t panEnvSlope;
  uint8_t panEnvDone;
  int32_t fadeoutVolume;  // 65536 at trigger, lowered after key-off
  int32_t autoVibratoPosition;  // 0..255
  int32_t autoVibratoSweep;
  uint8_t keyOff;
  uint8_t instrument;   // the cell's instrument minus 1
  uint8_t realNote;     // cell note + relativeNote - 1, wrapping in 8 bits
  int32_t notePeriod;   // period of the row's note: tone-portamento target, note-delay period
  uint8_t lastEffect;   // effect number of the previous row
  int32_t sampleOffsetMemory;
  uint8_t portaDownMemory;
  uint8_t portaUpMemory;
  uint8_t extraFineDownMemory;
  uint8_t extraFineUpMemory;
  uint8_t volumeSlideMemory;
  uint8_t panningSlideMemory;
  uint8_t retrigVolume;
  uint8_t retrigInterval;
  int32_t portaTarget;
  uint8_t portaSpeed;
  int8_t vibratoPosition;  // -32..31
  uint8_t vibratoSpeed;
  uint8_t vibratoDepth;
  int8_t tremoloPosition;  // -32..31
  uint8_t tremoloSpeed;
  uint8_t tremoloDepth;
  uint8_t tremorCounter;
  uint8_t tremorOn;
  uint8_t tremorOff;
  int32_t loopRow;
  int32_t loopCount;
  uint8_t waveControl;  // low nibble vibrato waveform, high nibble tremolo waveform
  uint8_t fineVolumeMemory;
  uint8_t finePortaUpMemory;
  uint8_t finePortaDownMemory;
};

// Stands in for an instrument number the module does not have: no envelopes, no
// auto-vibrato, no fade-out. Never written.
extern const Instrument emptyInstrument;

// The process-wide channel table; see the top of this file for who writes it.
extern std::array<Channel, MAX_CHANNELS> channels;
