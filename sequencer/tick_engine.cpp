// sequencer/tick_engine.cpp: the tick clock, the per-tick driver and the song position.
// Runs on the thread that mixes (see tick_engine.h).
#include "sequencer/tick_engine.h"

#include <cmath>

void set_bpm(ModuleContext* context, int32_t bpm) {
  if (bpm < 1) bpm = 1;
  context->bpm = bpm;
  // The tick length is 2.5 / BPM seconds; the intermediate is kept in single precision so the
  // frame counts come out as the tracker's (3445 at BPM 32, not 3445.3 rounded another way).
  const float ticksPerSecond = static_cast<float>(2.0 * bpm / 5.0);
  const double frames = SEQUENCER_OUTPUT_RATE * (1000.0 / ticksPerSecond) / 1000.0;
  context->framesPerTick = frames < 1.0 ? 1 : static_cast<int32_t>(frames);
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
}

void process_effect_tick(ModuleContext*) {}

void player_tick(ModuleContext* context) {
  if (context->tick == 0) {
    if (context->nextOrder >= 0) context->orderPosition = context->nextOrder;
    if (context->nextRow >= 0) context->row = context->nextRow;
    process_row_tick(context);
  } else {
    process_effect_tick(context);
  }
  context->tick++;
  if (context->tick >= context->speed + context->patternDelayTicks) {
    context->patternDelayTicks = 0;
    context->tick = 0;
  }
}
