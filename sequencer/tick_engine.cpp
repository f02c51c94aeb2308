// The tick clock, the per-tick driver, the two passes over the
// channels and the song position. Runs on the thread that mixes (see tick_engine.h).
//
// The module comes from a file: positions chosen by effects, the restart position, order
// entries and note numbers are all checked before they index anything. A row outside its
// pattern plays as an empty row; a restart position outside the song restarts at order 0.
#include "sequencer/tick_engine.h"

#include <algorithm>
#include <array>

#include "sequencer/effects.h"
#include "sequencer/envelope.h"
#include "sequencer/pitch.h"
#include "sequencer/voice_update.h"

namespace {

// Stands in for the cells of a row that its pattern does not have.
constexpr std::array<PatternCell, kMaxChannels> kEmptyRow{};

std::int32_t song_length(const ModuleContext* m) {
  return std::clamp<std::int32_t>(m->songLength, 0, kMaxOrders);
}

std::int32_t active_channels(const ModuleContext* m) {
  return std::clamp<std::int32_t>(m->channelCount, 0, kMaxChannels);
}

// The pattern an order entry names, or null when there is none.
const Pattern* pattern_at(const ModuleContext* m, std::int32_t order) {
  if (order < 0 || order >= song_length(m) || m->patterns == nullptr) return nullptr;
  const std::int32_t number = m->orders[static_cast<std::size_t>(order)];
  return number < m->patternCount ? &m->patterns[number] : nullptr;
}

std::int32_t pattern_rows(const ModuleContext* m, std::int32_t order) {
  const Pattern* p = pattern_at(m, order);
  return p != nullptr ? p->rows : 0;
}

// The cells of the current row, one per channel; null for a pattern without cell storage,
// whose row ticks do nothing.
const PatternCell* current_row_cells(const ModuleContext* m) {
  const Pattern* p = pattern_at(m, m->orderPosition);
  if (p == nullptr || m->row < 0 || m->row >= p->rows) return kEmptyRow.data();
  if (p->cells == nullptr) return nullptr;
  return p->cells + static_cast<std::size_t>(m->row) * static_cast<std::size_t>(m->channelCount);
}

std::int32_t restart_position(const ModuleContext* m) {
  return m->restartPosition >= 0 && m->restartPosition < song_length(m) ? m->restartPosition : 0;
}

// The channel's instrument and the sample its note selects.
struct Lookup {
  const Instrument* instrument;
  Sample* sample;
  bool known;  // the instrument exists in the module
};

Lookup look_up(const ModuleContext* m, const Channel* c) {
  if (c->instrument >= m->instrumentCount || m->instruments == nullptr) {
    return {&emptyInstrument, &emptySample, false};
  }
  const Instrument* instrument = &m->instruments[c->instrument];
  const std::uint8_t slot = c->note < kNoteCount ? instrument->sampleMap[c->note] : 0xFF;
  Sample* sample = slot < kMaxSamplesPerInstrument ? instrument->samples[slot] : nullptr;
  return {instrument, sample != nullptr ? sample : &emptySample, true};
}

bool has_note(const PatternCell& cell) { return cell.note != 0 && cell.note != kNoteKeyOff; }

// Envelopes and fade-out, the part of every tick that does not depend on the cell.
void step_envelopes(Channel* c, const Instrument* in) {
  if ((in->volumeType & ENVELOPE_ON) && !c->volEnvDone) {
    step_envelope(c, volume_envelope_state(c), volume_envelope_shape(in), UPDATE_VOLUME);
  }
  if ((in->panningType & ENVELOPE_ON) && !c->panEnvDone) {
    step_envelope(c, panning_envelope_state(c), panning_envelope_shape(in), UPDATE_PANNING);
  }
}

void fade_out(Channel* c, const Instrument* in) {
  if (!c->keyOff) return;
  c->fadeoutVolume = std::max(c->fadeoutVolume - in->fadeout, 0);
  c->updateFlags |= UPDATE_VOLUME;
}

void row_tick_channel(ModuleContext* m, Channel* c, const PatternCell& cell, RowTickState* row) {
  const bool tone_porta = cell.effect == 3 || cell.effect == 5;
  if (cell.instrument != 0 && !tone_porta) c->instrument = cell.instrument - 1;
  if (has_note(cell) && !tone_porta) c->note = cell.note - 1;

  const Lookup found = look_up(m, c);
  if (found.known && !tone_porta) c->sample = found.sample;

  row->savedVolume = c->volume;
  row->savedPeriod = c->period;
  row->savedPanning = c->panning;

  // The last tremolo offset stays in the volume once the tremolo stops.
  if (c->lastEffect == 7 && cell.effect != 7) c->volume += c->volumeDelta;
  c->lastEffect = cell.effect;
  c->volumeDelta = 0;
  c->updateFlags = 0;

  if (has_note(cell)) {
    c->realNote = static_cast<std::uint8_t>(cell.note + found.sample->relativeNote - 1);
    c->notePeriod = note_period(m, c->realNote, found.sample->finetune);
    if (!tone_porta) c->period = c->notePeriod;
    c->updateFlags = UPDATE_TRIGGER;
  }
  c->periodDelta = 0;
  c->updateFlags |= UPDATE_PITCH | UPDATE_VOLUME;

  if (cell.instrument != 0) trigger_instrument(c, found.sample);
  if (cell.volume != 0) apply_volume_column(c, cell.volume);
  if (cell.note == kNoteKeyOff || cell.effect == 20) c->keyOff = 1;

  const Instrument* in = found.instrument;
  // Without a volume envelope a key-off silences the note at once.
  if (!(in->volumeType & ENVELOPE_ON) && c->keyOff) c->volEnvValue = 0;
  step_envelopes(c, in);
  fade_out(c, in);

  apply_effect_row_tick({m, c, &cell, in, found.sample}, row);
  apply_auto_vibrato(c, in);
  update_voice(c, found.sample, m);
}

void effect_tick_channel(ModuleContext* m, Channel* c, const PatternCell& cell) {
  const Lookup found = look_up(m, c);
  c->volumeDelta = 0;
  c->periodDelta = 0;
  c->updateFlags = 0;
  step_envelopes(c, found.instrument);
  fade_out(c, found.instrument);
  if (cell.volume != 0) apply_volume_column_other_tick(c, cell.volume);
  apply_effect_other_tick({m, c, &cell, found.instrument, found.sample});
  apply_auto_vibrato(c, found.instrument);
  update_voice(c, found.sample, m);
}

// After a row tick that chose no position itself: the next row, or the next order entry
// (the restart position after the last one).
void advance_position(ModuleContext* m) {
  if (m->nextRow != -1) return;
  m->nextRow = m->row + 1;
  if (m->row + 1 >= pattern_rows(m, m->orderPosition)) {
    m->nextOrder = m->orderPosition + 1;
    if (m->nextOrder >= song_length(m)) m->nextOrder = restart_position(m);
    m->nextRow = 0;
  }
}

}  // namespace

void set_bpm(ModuleContext* context, std::int32_t bpm) {
  if (bpm < 1) bpm = 1;
  context->bpm = bpm;
  // The tick length is 2.5 / BPM seconds; the intermediate is kept in single precision so the
  // frame counts come out as the tracker's (3445 at BPM 32).
  const float ticks_per_second = static_cast<float>(2.0 * bpm / 5.0);
  const double frames = kOutputRate * (1000.0 / ticks_per_second) / 1000.0;
  context->framesPerTick = frames < 1.0 ? 1 : static_cast<std::int32_t>(frames);
}

void trigger_instrument(Channel* channel, const Sample* sample) {
  if (sample == nullptr) sample = &emptySample;
  channel->volume = sample->volume;
  channel->panning = sample->panning;
  channel->volEnvValue = 64;
  channel->volEnvPoint = 0;
  channel->volEnvTick = 0;
  channel->volEnvSlope = 0;
  channel->panEnvValue = 32;
  channel->panEnvPoint = 0;
  channel->panEnvTick = 0;
  channel->panEnvSlope = 0;
  channel->keyOff = 0;
  channel->fadeoutVolume = 65536;
  channel->volEnvDone = 0;
  channel->panEnvDone = 0;
  channel->autoVibratoSweep = 0;
  channel->autoVibratoPosition = 0;
  if ((channel->waveControl & 0x0F) < 4) channel->vibratoPosition = 0;
  if ((channel->waveControl >> 4) < 4) channel->tremoloPosition = 0;
  channel->tremorCounter = 0;
  channel->updateFlags |= UPDATE_VOLUME | UPDATE_PANNING;
}

void process_row_tick(ModuleContext* context) {
  context->nextRow = -1;
  context->nextOrder = -1;
  const PatternCell* cells = current_row_cells(context);
  if (cells == nullptr) return;
  RowTickState row{};
  for (std::int32_t c = 0; c < active_channels(context); c++) {
    row_tick_channel(context, &channels[static_cast<std::size_t>(c)], cells[c], &row);
  }
}

void process_effect_tick(ModuleContext* context) {
  const PatternCell* cells = current_row_cells(context);
  if (cells == nullptr) return;
  for (std::int32_t c = 0; c < active_channels(context); c++) {
    effect_tick_channel(context, &channels[static_cast<std::size_t>(c)], cells[c]);
  }
}

void player_tick(ModuleContext* context) {
  if (context->tick == 0) {
    if (context->nextOrder >= 0) context->orderPosition = context->nextOrder;
    if (context->nextRow >= 0) context->row = context->nextRow;
    process_row_tick(context);
    advance_position(context);
  } else {
    process_effect_tick(context);
  }
  context->tick++;
  if (context->tick >= context->speed + context->patternDelayTicks) {
    context->patternDelayTicks = 0;
    context->tick = 0;
  }
}
