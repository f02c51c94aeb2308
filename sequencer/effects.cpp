// The volume column and the effect commands: one table of row-tick and
// other-tick actions per command; the extended commands (Exy) switch on x. Runs on the thread
// that mixes.
#include "sequencer/effects.h"

#include <algorithm>
#include <array>

#include "sequencer/envelope.h"
#include "sequencer/pitch.h"
#include "sequencer/tick_engine.h"

namespace {

// >>shared steps

std::uint8_t high_nibble(std::uint8_t v) { return v >> 4; }
// The low four bits, the y of an xy parameter: 0x37 gives 7.
std::uint8_t low_nibble(std::uint8_t v) { return v & 0x0F; }

// A parameter of 0 means "as last time".
std::uint8_t remember(std::uint8_t& memory, std::uint8_t param) {
  // Only a nonzero parameter replaces the memory. A 0 reuses the last value, which is 0 until a
  // command first stores one.
  if (param != 0) memory = param;
  return memory;
}

void volume_up(Channel* c, std::int32_t by) {
  // The volume is capped at 64 even when it starts above that. A Cxx volume of 100 raised by 1
  // becomes 64.
  c->volume = std::min(c->volume + by, 64);
  c->updateFlags |= UPDATE_VOLUME;
}

void volume_down(Channel* c, std::int32_t by) {
  c->volume = std::max(c->volume - by, 0);
  c->updateFlags |= UPDATE_VOLUME;
}

// The up nibble wins when both are set, so A35 slides up by 3 and ignores the 5.
void volume_slide(Channel* c, std::uint8_t memory) {
  if (high_nibble(memory) != 0) {
    volume_up(c, high_nibble(memory));
  } else if (low_nibble(memory) != 0) {
    volume_down(c, low_nibble(memory));
  }
  c->updateFlags |= UPDATE_VOLUME;
}

// The sum is widened to 64 bits first, so a large slide cannot overflow before clamp_period bounds
// the period.
void slide_period(Channel* c, std::int32_t by) { c->period = clamp_period(std::int64_t{c->period} + by); }

// The volume column's panning slides have no 0..255 limit (the voice update clamps what it
// uses); they only stop short of overflowing.
void slide_panning_unlimited(Channel* c, std::int32_t by) {
  c->panning = std::clamp(c->panning + by, -kPeriodLimit, kPeriodLimit);
  c->updateFlags |= UPDATE_PANNING;
}

// The period moves 4 units per speed step towards portaTarget and stops exactly on it. For
// example, speed 3 moves 12 units per tick and never overshoots.
void tone_portamento(Channel* c) {
  const std::int32_t speed = 4 * c->portaSpeed;
  if (c->period < c->portaTarget) {
    c->period = std::min(c->period + speed, c->portaTarget);
  } else if (c->period > c->portaTarget) {
    c->period = std::max(c->period - speed, c->portaTarget);
  }
  c->updateFlags |= UPDATE_PITCH;
}

// The volume is muted through volumeDelta for this tick only, so c->volume itself survives. With
// T21 (on 3, off 2), counters 0..2 are heard and 3..4 are silent, then the counter wraps to 0.
void apply_tremor(Channel* c) {
  if (c->tremorCounter >= c->tremorOn) c->volumeDelta = -c->volume;
  c->tremorCounter++;
  if (c->tremorCounter >= c->tremorOn + c->tremorOff) c->tremorCounter = 0;
  c->updateFlags |= UPDATE_VOLUME;
}

// Rxy: the volume change of a retrigger, by retrigVolume.
std::int32_t retrigger_volume(std::int32_t volume, std::uint8_t kind) {
  // Kinds 1..5 subtract 1, 2, 4, 8 or 16. Kinds 9..13 add the same amounts. Kinds 0 and 8 leave
  // the volume as it is.
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: volume -= 1 << (kind - 1); break;
    case 6: volume = volume * 2 / 3; break;
    case 7: volume >>= 1; break;
    case 9: case 10: case 11: case 12: case 13: volume += 1 << (kind - 9); break;
    case 14: volume = volume * 3 / 2; break;
    case 15: volume *= 2; break;
    default: break;
  }
  // For example, volume 40 with kind 14 gives 60, and with kind 15 it gives 80, which is clamped
  // to 64.
  return std::clamp(volume, 0, 64);
}

std::uint8_t param_x(const EffectTarget& t) { return high_nibble(t.cell->param); }
std::uint8_t param_y(const EffectTarget& t) { return low_nibble(t.cell->param); }

// >>effect commands: row tick

void row_porta_up(const EffectTarget& t, RowTickState*) {
  // The slide itself happens on the other ticks. The row tick only updates the memory.
  remember(t.channel->portaUpMemory, t.cell->param);
}

void row_porta_down(const EffectTarget& t, RowTickState*) {
  remember(t.channel->portaDownMemory, t.cell->param);
}

// Trigger and pitch are cleared so the row's note does not restart or jump to its period. The
// other ticks glide towards it instead.
void row_tone_porta(const EffectTarget& t, RowTickState*) {
  Channel* c = t.channel;
  remember(c->portaSpeed, t.cell->param);
  c->portaTarget = c->notePeriod;
  c->updateFlags &= ~(UPDATE_TRIGGER | UPDATE_PITCH);
}

// A zero nibble keeps the earlier speed or depth. The row tick applies the current offset, and
// only the other ticks advance the position.
void row_vibrato(const EffectTarget& t, RowTickState*) {
  if (param_x(t) != 0) t.channel->vibratoSpeed = param_x(t);
  if (param_y(t) != 0) t.channel->vibratoDepth = param_y(t);
  apply_vibrato(t.channel);
}

// The 5xy parameter feeds the volume slide memory. The porta keeps the speed already stored in
// portaSpeed.
void row_tone_porta_slide(const EffectTarget& t, RowTickState*) {
  Channel* c = t.channel;
  c->portaTarget = c->notePeriod;
  remember(c->volumeSlideMemory, t.cell->param);
  c->updateFlags &= ~(UPDATE_TRIGGER | UPDATE_PITCH);
}

void row_vibrato_slide(const EffectTarget& t, RowTickState*) {
  remember(t.channel->volumeSlideMemory, t.cell->param);
  apply_vibrato(t.channel);
}

void row_tremolo(const EffectTarget& t, RowTickState*) {
  if (param_x(t) != 0) t.channel->tremoloSpeed = param_x(t);
  if (param_y(t) != 0) t.channel->tremoloDepth = param_y(t);
}

// The parameter's full 0..255 range is used directly as the panning.
void row_set_panning(const EffectTarget& t, RowTickState*) {
  t.channel->panning = t.cell->param;
  t.channel->updateFlags |= UPDATE_PANNING;
}

// The offset goes to the voice only with a note: stored on a row without one it would wait in
// the voice and start some later note in the middle of its sample.
void row_sample_offset(const EffectTarget& t, RowTickState*) {
  // The memory holds 256-frame units: 9xx with xx = 0x10 starts 4096 frames in.
  Channel* c = t.channel;
  if (t.cell->param != 0) c->sampleOffsetMemory = t.cell->param;
  if (c->voice == nullptr) return;
  const std::uint32_t offset = static_cast<std::uint32_t>(c->sampleOffsetMemory) * 256;
  // An offset at or past the end of the loop does not start the note. The voice is instead sent
  // back to position 0 without a trigger.
  if (offset >= t.sample->loopStart + t.sample->loopLength) {
    c->updateFlags &= ~UPDATE_TRIGGER;
    c->updateFlags |= UPDATE_RESET_POSITION;
  } else if (c->updateFlags & UPDATE_TRIGGER) {
    c->voice->startOffset = offset;
  }
}

void row_volume_slide(const EffectTarget& t, RowTickState*) {
  remember(t.channel->volumeSlideMemory, t.cell->param);
}

void row_position_jump(const EffectTarget& t, RowTickState* row) {
  ModuleContext* m = t.context;
  // An order beyond the song wraps to order 0. jumpOnRow tells a later Dxx on the same row to keep
  // this order.
  m->nextOrder = t.cell->param >= m->songLength ? 0 : t.cell->param;
  m->nextRow = 0;
  row->jumpOnRow = true;
}

void row_set_volume(const EffectTarget& t, RowTickState*) {
  t.channel->volume = t.cell->param;
  t.channel->updateFlags |= UPDATE_VOLUME;
}

void row_pattern_break(const EffectTarget& t, RowTickState* row) {
  ModuleContext* m = t.context;
  // The two nibbles are read as decimal digits, so D32 goes to row 32, not row 50. Anything above
  // 63 falls back to row 0.
  const std::int32_t target = 10 * param_x(t) + param_y(t);
  m->nextRow = target > 63 ? 0 : target;
  // Without a jump on this row, the break moves on to the next order, wrapping to 0 at the song's
  // end.
  if (!row->jumpOnRow) m->nextOrder = m->orderPosition + 1;
  if (m->nextOrder >= m->songLength) m->nextOrder = 0;
}

void row_set_speed(const EffectTarget& t, RowTickState*) {
  // Values below 32 set ticks per row, and 32 or more set the tempo. F06 means 6 ticks, while F7D
  // sets 125 BPM.
  if (t.cell->param < 32) {
    t.context->speed = t.cell->param;
  } else {
    set_bpm(t.context, t.cell->param);
  }
}

void row_global_volume(const EffectTarget& t, RowTickState*) {
  // Global volume is shared by the whole context and capped at 64. Flagging this channel makes its
  // levels get recomputed at the end of the tick.
  t.context->globalVolume.store(std::min<std::int32_t>(t.cell->param, 64), std::memory_order_relaxed);
  t.channel->updateFlags |= UPDATE_VOLUME;
}

void row_global_slide(const EffectTarget& t, RowTickState*) {
  remember(t.context->globalSlideMemory, t.cell->param);
}

void row_envelope_position(const EffectTarget& t, RowTickState*) {
  set_volume_envelope_position(t.channel, t.instrument, t.cell->param);
}

void row_panning_slide(const EffectTarget& t, RowTickState*) {
  // A zero parameter keeps the old slide memory and flags nothing.
  if (t.cell->param == 0) return;
  t.channel->panningSlideMemory = t.cell->param;
  t.channel->updateFlags |= UPDATE_PANNING;
}

void row_multi_retrigger(const EffectTarget& t, RowTickState*) {
  // A nonzero parameter replaces both nibbles, even when one of them is 0. R20 therefore sets
  // interval 0, which turns the retrigger off.
  if (t.cell->param == 0) return;
  t.channel->retrigVolume = param_x(t);
  t.channel->retrigInterval = param_y(t);
}

void row_tremor(const EffectTarget& t, RowTickState*) {
  if (t.cell->param != 0) {
    // Both phases are stored one higher, so T00 with earlier memory or T10 gives at least one tick
    // on and one tick off.
    t.channel->tremorOn = param_x(t) + 1;
    t.channel->tremorOff = param_y(t) + 1;
  }
  apply_tremor(t.channel);
}

void row_extra_fine_porta(const EffectTarget& t, RowTickState*) {
  Channel* c = t.channel;
  // The slide moves 1 period unit per step, while E1y/E2y move 4. X1y slides up by lowering the
  // period, and X2y slides down.
  if (param_x(t) == 1) slide_period(c, -remember(c->extraFineUpMemory, param_y(t)));
  if (param_x(t) == 2) slide_period(c, remember(c->extraFineDownMemory, param_y(t)));
}

void row_extended(const EffectTarget& t, RowTickState* row);

// >>effect commands: other ticks

void tick_arpeggio(const EffectTarget& t) {
  Channel* c = t.channel;
  if (t.cell->param == 0) return;
  // Phases follow tick % 3: the base note, then +x, then +y semitones. For 0x37 at tick 4, the
  // phase is 1, which adds 3 semitones.
  const std::int32_t phase = t.context->tick % 3;
  const std::int32_t semitones = phase == 1 ? param_x(t) : phase == 2 ? param_y(t) : 0;
  if (semitones != 0) {
    if (t.context->flags & MODULE_LINEAR_FREQUENCIES) {
      // Linear periods use 64 units per semitone, so 3 semitones give 192. Amiga periods take the
      // difference between the two notes' table periods at the sample's finetune.
      c->periodDelta = 64 * semitones;
    } else {
      const std::int32_t finetune = c->sample != nullptr ? c->sample->finetune : 0;
      c->periodDelta = amiga_period(c->realNote + semitones, finetune) -
                       amiga_period(c->realNote, finetune);
    }
  }
  c->updateFlags |= UPDATE_PITCH;
}

void tick_porta_up(const EffectTarget& t) {
  Channel* c = t.channel;
  c->periodDelta = 0;
  // The upward slide stops at period 56 rather than going through clamp_period.
  c->period = std::max(c->period - 4 * c->portaUpMemory, 56);
  c->updateFlags |= UPDATE_PITCH;
}

void tick_porta_down(const EffectTarget& t) {
  Channel* c = t.channel;
  c->periodDelta = 0;
  slide_period(c, 4 * c->portaDownMemory);
  c->updateFlags |= UPDATE_PITCH;
}

void tick_tone_porta(const EffectTarget& t) {
  t.channel->periodDelta = 0;
  tone_portamento(t.channel);
}

void tick_vibrato(const EffectTarget& t) {
  apply_vibrato(t.channel);
  vibrato_advance(t.channel);
}

void tick_tone_porta_slide(const EffectTarget& t) {
  tick_tone_porta(t);
  volume_slide(t.channel, t.channel->volumeSlideMemory);
}

void tick_vibrato_slide(const EffectTarget& t) {
  tick_vibrato(t);
  volume_slide(t.channel, t.channel->volumeSlideMemory);
}

void tick_tremolo(const EffectTarget& t) { apply_tremolo(t.channel); }

void tick_volume_slide(const EffectTarget& t) {
  volume_slide(t.channel, t.channel->volumeSlideMemory);
}

void tick_global_slide(const EffectTarget& t) {
  ModuleContext* m = t.context;
  // The same memory is shared by every channel's Hxy, since it lives in the context. An up nibble
  // wins over a down nibble.
  const std::uint8_t memory = m->globalSlideMemory;
  std::int32_t volume = m->globalVolume.load(std::memory_order_relaxed);
  if (high_nibble(memory) != 0) {
    volume = std::min(volume + high_nibble(memory), 64);
  } else if (low_nibble(memory) != 0) {
    volume = std::max(volume - low_nibble(memory), 0);
  } else {
    // With no slide in the memory, the global volume is not stored again.
    return;
  }
  m->globalVolume.store(volume, std::memory_order_relaxed);
}

void tick_panning_slide(const EffectTarget& t) {
  Channel* c = t.channel;
  const std::uint8_t memory = c->panningSlideMemory;
  if (high_nibble(memory) != 0) {
    // Unlike the volume column's slides, Pxy keeps the panning within 0..255.
    c->panning = std::min(c->panning + high_nibble(memory), 255);
  } else if (low_nibble(memory) != 0) {
    c->panning = std::max(c->panning - low_nibble(memory), 0);
  }
  c->updateFlags |= UPDATE_PANNING;
}

void tick_multi_retrigger(const EffectTarget& t) {
  Channel* c = t.channel;
  // The retrigger fires on every tick that is a multiple of the interval. R23 with speed 6
  // retriggers on ticks 3, minus 2 volume each time.
  if (c->retrigInterval == 0 || t.context->tick % c->retrigInterval != 0) return;
  if (c->retrigVolume != 0) {
    c->volume = retrigger_volume(c->volume, c->retrigVolume);
    c->updateFlags |= UPDATE_VOLUME;
  }
  c->updateFlags |= UPDATE_TRIGGER;
}

void tick_tremor(const EffectTarget& t) { apply_tremor(t.channel); }

void tick_extended(const EffectTarget& t);

// >>the command table

using RowAction = void (*)(const EffectTarget&, RowTickState*);
using TickAction = void (*)(const EffectTarget&);

// Each pair holds one command's row-tick action and other-tick action. A null entry means the
// command does nothing on that kind of tick.
struct Command {
  RowAction row;
  TickAction tick;
};

// The table is indexed by the cell's effect number, 0..33, so each entry's position must match its
// XM letter.
constexpr std::array<Command, 34> kCommands = {{
    {nullptr, tick_arpeggio},                        // 0xy
    {row_porta_up, tick_porta_up},                   // 1xx
    {row_porta_down, tick_porta_down},               // 2xx
    {row_tone_porta, tick_tone_porta},               // 3xx
    {row_vibrato, tick_vibrato},                     // 4xy
    {row_tone_porta_slide, tick_tone_porta_slide},   // 5xy
    {row_vibrato_slide, tick_vibrato_slide},         // 6xy
    {row_tremolo, tick_tremolo},                     // 7xy
    {row_set_panning, nullptr},                      // 8xx
    {row_sample_offset, nullptr},                    // 9xx
    {row_volume_slide, tick_volume_slide},           // Axy
    {row_position_jump, nullptr},                    // Bxx
    {row_set_volume, nullptr},                       // Cxx
    {row_pattern_break, nullptr},                    // Dxy
    {row_extended, tick_extended},                   // Exy
    {row_set_speed, nullptr},                        // Fxx
    {row_global_volume, nullptr},                    // Gxx
    {row_global_slide, tick_global_slide},           // Hxy
    {nullptr, nullptr},                              // I
    {nullptr, nullptr},                              // J
    {nullptr, nullptr},                              // Kxx: the key-off is the tick engine's
    {row_envelope_position, nullptr},                // Lxx
    {nullptr, nullptr},                              // M
    {nullptr, nullptr},                              // N
    {nullptr, nullptr},                              // O
    {row_panning_slide, tick_panning_slide},         // Pxy
    {nullptr, nullptr},                              // Q
    {row_multi_retrigger, tick_multi_retrigger},     // Rxy
    {nullptr, nullptr},                              // S
    {row_tremor, tick_tremor},                       // Txy
    {nullptr, nullptr},                              // U
    {nullptr, nullptr},                              // V
    {nullptr, nullptr},                              // W
    {row_extra_fine_porta, nullptr},                 // Xxy
}};

// >>extended commands

void row_extended(const EffectTarget& t, RowTickState* row) {
  Channel* c = t.channel;
  ModuleContext* m = t.context;
  const std::uint8_t y = param_y(t);
  switch (param_x(t)) {
    // E1y and E2y apply once, on the row tick only, at 4 period units per step. The two memories
    // are kept apart from each other and from 1xx/2xx.
    case 0x1: slide_period(c, -4 * remember(c->finePortaUpMemory, y)); break;
    case 0x2: slide_period(c, 4 * remember(c->finePortaDownMemory, y)); break;
    // The low nibble holds the vibrato waveform. E7y fills the high nibble in the same way for
    // tremolo.
    case 0x4: c->waveControl = static_cast<std::uint8_t>((c->waveControl & 0xF0) | y); break;
    case 0x5:
      // The finetune stays in the shared sample, for every later note on it. The shared
      // placeholder for missing samples is never written.
      if (t.sample != &emptySample) t.sample->finetune = static_cast<std::int8_t>(y);
      break;
    case 0x6:
      if (y == 0) {
        c->loopRow = m->row;
        break;
      }
      // Pattern loop. E60 marks the row. With E62, the first pass sets the count to 2 and jumps,
      // the next jumps again with 1, then 0 falls through, so the section plays three times.
      c->loopCount = c->loopCount == 0 ? y : c->loopCount - 1;
      if (c->loopCount != 0) m->nextRow = c->loopRow;
      break;
    case 0x7: c->waveControl = static_cast<std::uint8_t>((c->waveControl & 0x0F) | (y << 4)); break;
    case 0x8:
      c->panning = 16 * y;
      c->updateFlags |= UPDATE_PANNING;
      break;
    case 0xA: volume_up(c, remember(c->fineVolumeMemory, y)); break;
    case 0xB: volume_down(c, remember(c->fineVolumeMemory, y)); break;
    case 0xD:
      // The channel gets back the values saved before the row, and no update is flagged. The
      // delayed note then starts in tick_note_delay on tick y.
      c->volume = row->savedVolume;
      c->period = row->savedPeriod;
      c->panning = row->savedPanning;
      c->updateFlags &= ~(UPDATE_PITCH | UPDATE_VOLUME | UPDATE_PANNING | UPDATE_TRIGGER);
      break;
    // The row is held for y whole rows' worth of ticks at the current speed. EE2 at speed 6 adds
    // 12 ticks.
    case 0xE: m->patternDelayTicks = y * m->speed; break;
    default: break;
  }
}

void tick_note_delay(const EffectTarget& t) {
  Channel* c = t.channel;
  // Until tick y, every update the row may have flagged is cleared, so nothing changes audibly.
  if (t.context->tick != param_y(t)) {
    c->updateFlags &= ~(UPDATE_VOLUME | UPDATE_PITCH | UPDATE_PANNING | UPDATE_TRIGGER);
    return;
  }
  trigger_instrument(c, c->sample);
  c->period = c->notePeriod;
  c->updateFlags |= UPDATE_PITCH;
  // The volume column is applied when the note starts, not on the row tick, so it acts on the
  // delayed note.
  if (t.cell->volume != 0) apply_volume_column(c, t.cell->volume);
  c->updateFlags |= UPDATE_TRIGGER;
}

void tick_extended(const EffectTarget& t) {
  Channel* c = t.channel;
  const std::uint8_t y = param_y(t);
  const std::int32_t tick = t.context->tick;
  switch (param_x(t)) {
    case 0x9:
      // E9y retriggers on each tick that is a multiple of y. Its volume and pitch are also
      // refreshed.
      if (y != 0 && tick % y == 0) c->updateFlags |= UPDATE_TRIGGER | UPDATE_VOLUME | UPDATE_PITCH;
      break;
    case 0xC:
      if (tick == y) {
        c->volume = 0;
        c->updateFlags |= UPDATE_VOLUME;
      }
      break;
    case 0xD: tick_note_delay(t); break;
    default: break;
  }
}

}  // namespace

// >>volume column

void apply_volume_column(Channel* c, std::uint8_t v) {
  const std::uint8_t y = low_nibble(v);
  switch (high_nibble(v)) {
    case 0x1: case 0x2: case 0x3: case 0x4:
      // Values 0x10..0x4F set volume 0..63. The exact value 0x50 is handled below to give 64.
      c->volume = v - 16;
      c->updateFlags |= UPDATE_VOLUME;
      break;
    case 0x5:
      if (v == 0x50) {
        c->volume = 64;
        c->updateFlags |= UPDATE_VOLUME;
      }
      break;
    // 0x6y and 0x7y slide on this row tick and again on every other tick. 0x8y and 0x9y are fine
    // slides that act here only.
    case 0x6: case 0x8: volume_down(c, y); break;
    case 0x7: case 0x9: volume_up(c, y); break;
    case 0xA: c->vibratoSpeed = y; break;
    case 0xB: c->vibratoDepth = y; break;
    case 0xC:
      c->panning = 16 * y;
      c->updateFlags |= UPDATE_PANNING;
      break;
    case 0xD: slide_panning_unlimited(c, -y); break;
    case 0xE: slide_panning_unlimited(c, y); break;
    case 0xF:
      // The column's speed is 16 times y. tone_portamento then moves 64 units per y per tick: 0xF2
      // moves 128.
      if (y != 0) c->portaSpeed = 16 * y;
      c->portaTarget = c->notePeriod;
      c->updateFlags &= ~UPDATE_TRIGGER;
      break;
    default: break;
  }
}

void apply_volume_column_other_tick(Channel* c, std::uint8_t v) {
  const std::uint8_t y = low_nibble(v);
  switch (high_nibble(v)) {
    case 0x6: volume_down(c, y); break;
    case 0x7: volume_up(c, y); break;
    // A depth set here also applies and advances the vibrato on each other tick. The speed comes
    // from 0xAy or 4xy.
    case 0xB:
      c->vibratoDepth = y;
      apply_vibrato(c);
      vibrato_advance(c);
      break;
    case 0xD: slide_panning_unlimited(c, -y); break;
    case 0xE: slide_panning_unlimited(c, y); break;
    case 0xF: tone_portamento(c); break;
    default: break;
  }
}

void apply_effect_row_tick(const EffectTarget& target, RowTickState* row) {
  const std::uint8_t effect = target.cell->effect;
  // Effect numbers beyond the table, and commands with no row action, are ignored.
  if (effect < kCommands.size() && kCommands[effect].row != nullptr) {
    kCommands[effect].row(target, row);
  }
}

void apply_effect_other_tick(const EffectTarget& target) {
  const std::uint8_t effect = target.cell->effect;
  // The same bounds and null checks apply to the other-tick actions.
  if (effect < kCommands.size() && kCommands[effect].tick != nullptr) {
    kCommands[effect].tick(target);
  }
}
