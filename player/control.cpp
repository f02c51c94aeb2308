// Global volume, fades, and the song position of what is being heard.
// The host's main thread runs all of this except player_fade_step, which the output thread
// runs. The volumes are atomics in the context; the fade timing is in the player's state record.
#include <algorithm>
#include <atomic>

#include "platform/clock.h"
#include "module/hooks.h"
#include "audio/mixer.h"
#include "player/output.h"
#include "player/player.h"
#include "player/internal.h"

namespace {

constexpr std::int32_t kMaxGlobalVolume = 128;
constexpr std::int32_t kModuleFullVolume = 64;
constexpr std::int32_t kExitFadeIntervalMs = 50;
constexpr std::int32_t kSongEndFadeIntervalMs = 24;
constexpr std::uint32_t kFadeWaitPollMs = 200;
constexpr std::uint32_t kFadeWaitSlackMs = 1000;
constexpr std::int32_t kSongEndMinElapsedMs = 90000;
constexpr std::int32_t kSongEndProgress = 98;
constexpr std::int32_t kRowsPerOrderWeight = 64;

ModuleContext* current() { return player_state.current.load(std::memory_order_acquire); }

std::int32_t clamp_volume(std::int32_t value) { return std::clamp(value, 0, kMaxGlobalVolume); }

// Whether the block-info table exists: from player_start to player_stop.
bool have_block_infos() { return mixer_is_open() != 0; }

// The block the device is playing, or a zero block when no table exists.
BlockInfo heard_block() {
  if (!have_block_infos()) return BlockInfo{};
  return mixer_block_info(player_state.heardBlock.load(std::memory_order_relaxed));
}

}  // namespace

// >>current context

void set_current_context(ModuleContext* context) {
  player_state.current.store(context, std::memory_order_release);
}

ModuleContext* player_current_context() { return current(); }

void forget_song_progress(const ModuleContext* context) {
  if (player_state.progress.context == context) player_state.progress = SongProgressMemory{};
}

// >>volume and fades

std::int32_t player_set_target_volume(std::int32_t value) {
  ModuleContext* context = current();
  if (!context) return kModuleFullVolume;
  return context->targetGlobalVolume.exchange(clamp_volume(value), std::memory_order_relaxed);
}

void player_set_global_volume(std::int32_t value) {
  if (ModuleContext* context = current()) {
    context->globalVolume.store(clamp_volume(value), std::memory_order_relaxed);
  }
}

void player_nudge_target_volume(int up) {
  ModuleContext* context = current();
  if (!context) return;
  const std::int32_t target = context->targetGlobalVolume.load(std::memory_order_relaxed);
  if (up && target < kMaxGlobalVolume) {
    context->targetGlobalVolume.store(target + 1, std::memory_order_relaxed);
  } else if (!up && target > 0) {
    context->targetGlobalVolume.store(target - 1, std::memory_order_relaxed);
  }
}

void player_set_fade_interval(std::int32_t ms) { player_state.fadeInterval.store(ms, std::memory_order_relaxed); }

std::int32_t player_fade_interval() { return player_state.fadeInterval.load(std::memory_order_relaxed); }

// Only the output thread lowers the volume, so the wait ends early when no thread runs (no
// device) or the thread ends, and in any case after as long as the whole fade should take.
void player_fade_out_and_wait() {
  player_clear_faded_out_hook();
  player_set_fade_interval(kExitFadeIntervalMs);
  ModuleContext* context = current();
  if (!context) return;
  context->targetGlobalVolume.store(0, std::memory_order_relaxed);
  const std::int32_t start = context->globalVolume.load(std::memory_order_relaxed);
  const std::uint32_t limit = static_cast<std::uint32_t>(std::max(start, 0)) * kExitFadeIntervalMs + kFadeWaitSlackMs;
  std::uint32_t waited = 0;
  while (context->globalVolume.load(std::memory_order_relaxed) > 0 && player_output_thread_running() &&
         waited < limit) {
    platform_sleep(kFadeWaitPollMs);
    waited += kFadeWaitPollMs;
  }
}

std::int32_t player_fade_step(std::int32_t interval) {
  const std::uint32_t now = platform_tick_count();
  ModuleContext* context = current();
  if (!context || now - player_state.lastFadeStepTime.load(std::memory_order_relaxed) < static_cast<std::uint32_t>(interval)) return 0;
  const std::int32_t target = context->targetGlobalVolume.load(std::memory_order_relaxed);
  std::int32_t volume = context->globalVolume.load(std::memory_order_relaxed);
  if (target == volume) return 0;
  player_state.lastFadeStepTime.store(now, std::memory_order_relaxed);
  if (target > volume) {
    context->globalVolume.store(volume + 1, std::memory_order_relaxed);
    return 0;
  }
  if (volume == 0) return 0;
  context->globalVolume.store(--volume, std::memory_order_relaxed);
  return volume == 0 && player_has_faded_out_hook() ? 1 : 0;
}

// >>position queries

std::int32_t player_heard_order(std::int32_t ask) {
  return ask && have_block_infos() ? heard_block().orderPosition : 0;
}

std::int32_t player_heard_row(std::int32_t ask) {
  return ask && have_block_infos() ? heard_block().row : 0;
}

std::int32_t player_heard_time() {
  return current() && have_block_infos() ? heard_block().elapsedMs : 0;
}

// The order position is the mixer's, so it is read while no block is being mixed.
std::int32_t player_query(std::int32_t what) {
  ModuleContext* context = current();
  if (!context) return 0;
  if (what != 'o') return context->songLength;
  player_hold_mixer();
  const std::int32_t order = context->orderPosition;
  player_release_mixer();
  return order;
}

std::int32_t player_song_progress() {
  ModuleContext* context = current();
  if (!context) return 0;
  SongProgressMemory& memory = player_state.progress;
  if (memory.context != context) {
    memory.context = context;
    memory.lastProgress = 0;
  }
  if (memory.songLength != context->songLength && context->songLength > 0) {
    memory.orderWeight = 100.0f / static_cast<float>(context->songLength);
    memory.rowWeight = memory.orderWeight / kRowsPerOrderWeight;
    memory.songLength = context->songLength;
  }
  const BlockInfo heard = heard_block();
  const std::int32_t progress = static_cast<std::int32_t>(heard.orderPosition * memory.orderWeight) +
                           static_cast<std::int32_t>(heard.row * memory.rowWeight);
  const bool ended = memory.lastProgress > progress || progress >= kSongEndProgress;
  if (player_has_song_end_hook() && ended && heard.elapsedMs > kSongEndMinElapsedMs) {
    if (player_has_faded_out_hook()) {
      player_set_fade_interval(kSongEndFadeIntervalMs);
      player_set_target_volume(0);
    } else {
      notify_song_end();
    }
  }
  memory.lastProgress = progress;
  return progress;
}
