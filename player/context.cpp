// Context creation and release, starting, stopping and switching.
// Everything here runs on the host's main thread. The output itself (device, ring, thread)
// is output_thread.cpp's; this file does everything around it.
#include <algorithm>
#include <new>

#include "audio/mixer.h"
#include "module/hooks.h"
#include "player/output.h"
#include "player/player.h"
#include "player/internal.h"
#include "module/xm_load.h"
#include "module/channel.h"
#include "sequencer/tick_engine.h"

namespace {

constexpr std::int32_t kStartFadeIntervalMs = 30;

void free_instrument(Instrument& instrument) {
  const std::int32_t owned = std::clamp<std::int32_t>(instrument.sampleCount, 0, kMaxSamplesPerInstrument);
  for (std::int32_t j = 0; j < owned; ++j) {
    Sample* sample = instrument.samples[j];
    if (!sample || sample == &emptySample) continue;
    delete[] sample->data;
    delete sample;
  }
}

void free_module_data(ModuleContext* context) {
  for (std::int32_t i = 0; context->instruments && i < context->instrumentCount; ++i) {
    free_instrument(context->instruments[i]);
  }
  delete[] context->instruments;
  for (std::int32_t p = 0; context->patterns && p < context->patternCount; ++p) {
    delete[] context->patterns[p].cells;
  }
  delete[] context->patterns;
}

void reset_voices() {
  for (std::int32_t i = 0; i < kVoiceCount; ++i) {
    voices[i] = Voice{};
    voices[i].index = i;
    voices[i].step = 1;
  }
}

void reset_position(ModuleContext* context) {
  context->speed = context->defaultSpeed;
  context->row = 0;
  context->orderPosition = 0;
  context->nextRow = -1;
  context->nextOrder = -1;
  context->framesLeftInTick = 0;
  context->tick = 0;
  context->patternDelayTicks = 0;
  context->elapsedMs = 0;
}

void reset_channels(const ModuleContext* context) {
  const std::int32_t used = std::clamp<std::int32_t>(context->channelCount, 0, kMaxChannels);
  for (std::int32_t c = 0; c < used; ++c) {
    channels[c] = Channel{};
    channels[c].voice = &voices[c];
  }
}

}  // namespace

ModuleContext* player_mixing_context() { return player_state.mixing; }

ModuleContext* module_context_create(void* descriptor, SampleLoadHook sample_load_hook) {
  auto* context = new (std::nothrow) ModuleContext{};
  if (!context) return nullptr;
  Reader* reader = reader_open(descriptor);
  if (!reader) {
    delete context;
    return nullptr;
  }
  context->sampleLoadHook = sample_load_hook;
  const int loaded = xm_load(context, reader);
  reader_close(reader);
  if (!loaded) {
    module_context_free(context);
    return nullptr;
  }
  context->tickFunction = player_tick;
  return context;
}

int module_context_free(ModuleContext* context) {
  if (!context) return 0;
  player_stop(context);  // waits for any block in progress and ends the output
  if (player_current_context() == context) set_current_context(nullptr);
  forget_song_progress(context);
  free_module_data(context);
  delete context;
  return 1;
}

void reset_playing_state(ModuleContext* context, int fade_in) {
  if (!context) return;
  reset_voices();
  const std::int32_t start = fade_in ? 1 : context->initialGlobalVolume;
  context->targetGlobalVolume.store(fade_in ? 64 : context->initialGlobalVolume, std::memory_order_relaxed);
  context->globalVolume.store(start, std::memory_order_relaxed);
  reset_position(context);
  set_bpm(context, context->defaultBpm);
  reset_channels(context);
  player_state.mixing = context;
  if (fade_in) set_current_context(context);
}

int player_start(ModuleContext* context) {
  if (!context) return 0;
  set_current_context(context);
  player_set_fade_interval(kStartFadeIntervalMs);
  player_stop(context);
  if (!player_stream_hooks_ready()) return 0;
  reset_playing_state(context, 0);
  mixer_open();
  return output_open();
}

// Stops in the order that keeps the thread off everything released: the request, then no block
// in progress, then the thread gone, and only then the device, the ring and the context.
int player_stop(ModuleContext* context) {
  if (!context) return 0;
  player_state.stopRequest.store(true, std::memory_order_release);
  player_hold_mixer();  // waits for a block in progress; the thread then sees the request
  player_release_mixer();
  output_close();
  player_hold_mixer();
  mixer_close();
  player_state.mixing = nullptr;
  player_release_mixer();
  player_state.heardBlock.store(0, std::memory_order_relaxed);
  return 1;
}

std::int32_t player_switch_context(ModuleContext* context) {
  if (!context) return 0;
  player_hold_mixer();
  reset_playing_state(context, 1);
  player_release_mixer();
  return context->channelCount;
}
