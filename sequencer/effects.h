// The volume column and the effect commands of a pattern cell.
//
// Each command has a row-tick action (tick 0) and an other-tick action (every later tick of
// the row). Parameters of 0 fall back to the command's memory in the channel; the memories
// live as long as playback and are cleared only when it starts. Effect numbers are the XM
// ones (0-9, then A = 10 ... X = 33); numbers without a command do nothing.
// Called only by the tick engine, on the thread that mixes.
#pragma once

#include <cstdint>

#include "module/module.h"
#include "module/channel.h"

// Everything one channel's effect works on during one tick.
struct EffectTarget {
  ModuleContext* context;
  Channel* channel;
  const PatternCell* cell;
  const Instrument* instrument;  // emptyInstrument when the cell names none the module has
  Sample* sample;                // the sample the tick looked up (emptySample when none)
};

// State the row tick keeps across a row's channels and steps.
struct RowTickState {
  // The channel's volume, period and panning before the row touched them: the note delay
  // (EDy) puts them back.
  std::int32_t savedVolume;
  std::int32_t savedPeriod;
  std::int32_t savedPanning;
  // A position jump (Bxx) has been seen on this row in an earlier channel (or this one).
  bool jumpOnRow;
};

// The volume column: its row-tick meaning, and its action on the other ticks.
void apply_volume_column(Channel* channel, std::uint8_t volume);
void apply_volume_column_other_tick(Channel* channel, std::uint8_t volume);

// The effect command's row-tick action.
void apply_effect_row_tick(const EffectTarget& target, RowTickState* row);

// The effect command's action on the other ticks of the row.
void apply_effect_other_tick(const EffectTarget& target);
