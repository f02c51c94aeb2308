// Periods, vibrato, tremolo and the instrument's auto-vibrato.
//
// Numeric building blocks of the tick engine and the effects. A period is a signed 32-bit
// value in one of two units, chosen by the module's flags: linear (768 units per octave,
// 4608 = note 48 at 8363 Hz; a larger period is a lower pitch) or Amiga (the period table's
// units; frequency = 14317056 / period). Notes are realNote values 0..255, note 48 being the
// reference. Runs on the thread that mixes; no state of its own.
#pragma once

#include <cstdint>

#include "module/module.h"
#include "module/channel.h"

// Periods are kept within +-kPeriodLimit so that slides without a limit can never overflow;
// at that distance every period is far outside the audible range in both modes.
inline constexpr std::int32_t kPeriodLimit = 1 << 24;

// 7680 - 64 x note - finetune / 2.
std::int32_t linear_period(std::int32_t note, std::int32_t finetune);

// The Amiga period of a note, moved by finetune in 128 steps towards the neighbouring note.
std::int32_t amiga_period(std::int32_t note, std::int32_t finetune);

// The period of note in the module's mode (linear when flags bit 0 is set).
std::int32_t note_period(const ModuleContext* context, std::int32_t note, std::int32_t finetune);

// Limits a period to +-kPeriodLimit.
std::int32_t clamp_period(std::int64_t period);

// periodDelta from the vibrato phase, waveform and depth; adds UPDATE_PITCH. The callers
// advance the phase (vibrato_advance) where the effect asks for it.
void apply_vibrato(Channel* channel);
void vibrato_advance(Channel* channel);

// volumeDelta from the tremolo phase, waveform and depth, kept within 0..64 of the volume;
// advances the tremolo phase; adds UPDATE_VOLUME.
void apply_tremolo(Channel* channel);

// The instrument's auto-vibrato: adds to periodDelta, advances its phase and sweep; adds
// UPDATE_PITCH. Run for every channel on every tick, after the effects.
void apply_auto_vibrato(Channel* channel, const Instrument* instrument);
