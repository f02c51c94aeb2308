// The per-tick driver of the module player.
//
// The mixer runs the context's tickFunction (player_tick, installed by the XM loader) every
// framesPerTick output frames, before it mixes the tick's first frame. On the row tick (tick 0)
// the engine reads the row's cells and sets up notes, instruments, the volume column and the
// effects of every channel; on the other ticks it advances the running effects. After each
// channel's work it updates that channel's voice (sequencer/voice_update.h). It also moves
// the song position: breaks, jumps, loops, delays and the wrap to restartPosition at the end.
//
// Everything here runs on the thread that mixes (the output thread, or the thread that starts
// playback while it fills the first blocks); it writes the context's position fields, the
// channels and the voices without locks.
#pragma once

#include <cstdint>

#include "module/module.h"
#include "base/output_format.h"
#include "module/channel.h"


// One tick of the song. Installed as ModuleContext::tickFunction by the XM loader; called by
// the mixer whenever framesLeftInTick is 0 (the mixer then reloads it from framesPerTick).
void player_tick(ModuleContext* context);

// Stores the tempo and derives framesPerTick at 44100 Hz: 882 frames at BPM 125, 3445 at 32,
// 432 at 255. Called by the playing-state reset with defaultBpm and by effect Fxx (xx >= 32).
// A BPM below 1 is taken as 1, so a tick is never shorter than one frame.
void set_bpm(ModuleContext* context, std::int32_t bpm);

// The row-tick and other-tick passes over all channels; called only by player_tick (and by
// tests that drive one pass).
void process_row_tick(ModuleContext* context);
void process_effect_tick(ModuleContext* context);

// Resets a channel for a new instrument: volume and panning from the sample, envelopes,
// key-off, fade-out, auto-vibrato and (for waveforms below 4) the vibrato and tremolo phases.
// Used on row ticks whose cell names an instrument, and by the note delay (EDy) when its tick
// comes. A null sample counts as emptySample.
void trigger_instrument(Channel* channel, const Sample* sample);
