// player/control.cpp: global volume, fades, and the song position of what is being heard.
// The host's main thread runs all of this except player_fade_step, which the output thread
// runs. The volumes are atomics in the context; the fade interval is an atomic here.
#include <algorithm>
#include <atomic>

#include "platform/clock.h"
#include "player/hooks.h"
#include "player/output.h"
#include "player/player.h"
#include "player/player_internal.h"

namespace {

constexpr int32_t MAX_GLOBAL_VOLUME = 128;
constexpr int32_t MODULE_FULL_VOLUME = 64;
constexpr int32_t EXIT_FADE_INTERVAL_MS = 50;
constexpr int32_t SONG_END_FADE_INTERVAL_MS = 24;
constexpr uint32_t FADE_WAIT_POLL_MS = 200;
constexpr uint32_t FADE_WAIT_SLACK_MS = 1000;
constexpr int32_t SONG_END_MIN_ELAPSED_MS = 90000;
constexpr int32_t SONG_END_PROGRESS = 98;
constexpr int32_t ROWS_PER_ORDER_WEIGHT = 64;

std::atomic<ModuleContext*> current_context{nullptr};
std::atomic<int32_t> fade_interval{0};
uint32_t last_fade_step_time = 0;  // output thread only

struct SongProgressMemory {
  const ModuleContext* context = nullptr;
  int32_t songLength = 0;
  float orderWeight = 0.0f;
  float rowWeight = 0.0f;
  int32_t lastProgress = 0;
};
SongProgressMemory progress_memory;  // host thread only

ModuleContext* current() { return current_context.load(std::memory_order_acquire); }

int32_t clamp_volume(int32_t value) { return std::clamp(value, 0, MAX_GLOBAL_VOLUME); }

// The block the device is playing, or a zero block when no output table exists.
BlockInfo heard_block() {
  if (!player_output.blockInfo) return BlockInfo{};
  const int32_t index = player_output.heardBlock.load(std::memory_order_relaxed);
  if (index < 0 || index >= OUTPUT_BLOCK_COUNT) return BlockInfo{};
  return player_output.blockInfo[index].load(std::memory_order_relaxed);
}

}  // namespace

// >>section current context

void set_current_context(ModuleContext* context) {
  current_context.store(context, std::memory_order_release);
}

ModuleContext* player_current_context() { return current(); }

void forget_song_progress(const ModuleContext* context) {
  if (progress_memory.context == context) progress_memory = SongProgressMemory{};
}

// >>section volume and fades

int32_t player_set_target_volume(int32_t value) {
  ModuleContext* context = current();
  if (!context) return MODULE_FULL_VOLUME;
  return context->targetGlobalVolume.exchange(clamp_volume(value), std::memory_order_relaxed);
}

void player_set_global_volume(int32_t value) {
  if (ModuleContext* context = current()) {
    context->globalVolume.store(clamp_volume(value), std::memory_order_relaxed);
  }
}

void player_nudge_target_volume(int up) {
  ModuleContext* context = current();
  if (!context) return;
  const int32_t target = context->targetGlobalVolume.load(std::memory_order_relaxed);
  if (up && target < MAX_GLOBAL_VOLUME) {
    context->targetGlobalVolume.store(target + 1, std::memory_order_relaxed);
  } else if (!up && target > 0) {
    context->targetGlobalVolume.store(target - 1, std::memory_order_relaxed);
  }
}

void player_set_fade_interval(int32_t ms) { fade_interval.store(ms, std::memory_order_relaxed); }

int32_t player_fade_interval() { return fade_interval.load(std::memory_order_relaxed); }

// Only the output thread lowers the volume, so the wait ends early when no thread runs (no
// device) or the thread ends, and in any case after as long as the whole fade should take.
void player_fade_out_and_wait() {
  player_clear_faded_out_hook();
  player_set_fade_interval(EXIT_FADE_INTERVAL_MS);
  ModuleContext* context = current();
  if (!context) return;
  context->targetGlobalVolume.store(0, std::memory_order_relaxed);
  const int32_t start = context->globalVolume.load(std::memory_order_relaxed);
  const uint32_t limit = static_cast<uint32_t>(std::max(start, 0)) * EXIT_FADE_INTERVAL_MS + FADE_WAIT_SLACK_MS;
  uint32_t waited = 0;
  while (context->globalVolume.load(std::memory_order_relaxed) > 0 && player_output_thread_running() &&
         waited < limit) {
    platform_sleep(FADE_WAIT_POLL_MS);
    waited += FADE_WAIT_POLL_MS;
  }
}

int32_t player_fade_step(int32_t interval) {
  const uint32_t now = platform_tick_count();
  ModuleContext* context = current();
  if (!context || now - last_fade_step_time < static_cast<uint32_t>(interval)) return 0;
  const int32_t target = context->targetGlobalVolume.load(std::memory_order_relaxed);
  int32_t volume = context->globalVolume.load(std::memory_order_relaxed);
  if (target == volume) return 0;
  last_fade_step_time = now;
  if (target > volume) {
    context->globalVolume.store(volume + 1, std::memory_order_relaxed);
    return 0;
  }
  if (volume == 0) return 0;
  context->globalVolume.store(--volume, std::memory_order_relaxed);
  return volume == 0 && player_has_faded_out_hook() ? 1 : 0;
}

// >>section position queries

int32_t player_heard_order(int32_t ask) {
  return ask && player_output.blockInfo ? heard_block().orderPosition : 0;
}

int32_t player_heard_row(int32_t ask) {
  return ask && player_output.blockInfo ? heard_block().row : 0;
}

int32_t player_heard_time() {
  return current() && player_output.blockInfo ? heard_block().elapsedMs : 0;
}

// The order position is the mixer's, so it is read while no block is being mixed.
int32_t player_query(int32_t what) {
  ModuleContext* context = current();
  if (!context) return 0;
  if (what != 'o') return context->songLength;
  player_hold_mixer();
  const int32_t order = context->orderPosition;
  player_release_mixer();
  return order;
}

int32_t player_song_progress() {
  ModuleContext* context = current();
  if (!context) return 0;
  SongProgressMemory& memory = progress_memory;
  if (memory.context != context) {
    memory.context = context;
    memory.lastProgress = 0;
  }
  if (memory.songLength != context->songLength && context->songLength > 0) {
    memory.orderWeight = 100.0f / static_cast<float>(context->songLength);
    memory.rowWeight = memory.orderWeight / ROWS_PER_ORDER_WEIGHT;
    memory.songLength = context->songLength;
  }
  const BlockInfo heard = heard_block();
  const int32_t progress = static_cast<int32_t>(heard.orderPosition * memory.orderWeight) +
                           static_cast<int32_t>(heard.row * memory.rowWeight);
  const bool ended = memory.lastProgress > progress || progress >= SONG_END_PROGRESS;
  if (player_has_song_end_hook() && ended && heard.elapsedMs > SONG_END_MIN_ELAPSED_MS) {
    if (player_has_faded_out_hook()) {
      player_set_fade_interval(SONG_END_FADE_INTERVAL_MS);
      player_set_target_volume(0);
    } else {
      notify_song_end();
    }
  }
  memory.lastProgress = progress;
  return progress;
}
