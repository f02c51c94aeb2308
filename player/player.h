// The player's face towards the host: contexts, start and stop, volume and
// fades, and the song position of the audio being heard.
//
// The player is one process-wide instance: one current context (the one the control
// operations act on) and one mixing context (the one the mixer and the sequencer drive, null
// while nothing plays). Every operation tolerates a null current context. All of these run on
// the host's main thread except player_fade_step, which the output thread calls.
#pragma once

#include <cstdint>

#include "module/module.h"
#include "platform/thread.h"

// Host, when it wants music: loads a module through the stream hooks (module/hooks.h).
// descriptor is passed to the open hook; sample_load_hook may be null. Returns null when the
// stream cannot be opened or the module does not load; nothing stays allocated then.
ModuleContext* module_context_create(void* descriptor, SampleLoadHook sample_load_hook);

// Host, when a module is no longer wanted. Waits for any block being mixed, stops the output
// (whatever context plays), releases everything the context owns and the context itself.
// When it was the current context, the current context becomes null. 0 for null, else 1.
int module_context_free(ModuleContext* context);

// Host: makes the context current and starts playback from its beginning. 0 for null, when
// the stream hooks are not registered, or when no output device opens (the playing state is
// reset and the context is mixing even then; player_stop releases it).
int player_start(ModuleContext* context);

// The ring the wave device loops over, 16-bit stereo frames as 32-bit words; null while
// nothing plays. Offered to the host; the program's own parts do not use it.
std::uint32_t* player_output_buffer();

// Host: stops and releases the output and clears the mixing context. 0 for null (the
// argument is only tested for null), else 1; harmless when nothing plays.
int player_stop(ModuleContext* context);

// Host: makes a loaded context current and mixing without reopening the output; the new
// module fades in from global volume 1. Waits until no block is being mixed. Returns the
// context's channel count (0 for null).
std::int32_t player_switch_context(ModuleContext* context);

// Shared by player_start (fade_in 0) and player_switch_context (fade_in 1): resets the voices,
// the context's position and tempo and its channels, and makes it the mixing context.
void reset_playing_state(ModuleContext* context, int fade_in);

// Volume and fades of the current context; see each for its effect.
std::int32_t player_set_target_volume(std::int32_t value);  // returns the old target; 64 without context
void player_set_global_volume(std::int32_t value);
void player_nudge_target_volume(int up);  // +1 up to 128, or -1 down to 0
void player_set_fade_interval(std::int32_t ms);
std::int32_t player_fade_interval();
// Host at exit: fades the music out at 50 ms a step and waits for it. Without an output
// thread (nothing plays) it gives up after as long as the fade would take.
void player_fade_out_and_wait();
// Output thread, about every 5 ms: moves globalVolume one unit towards the target when
// interval ms have passed since the last step. Returns 1 when a fade-out has just reached 0
// and a faded-out hook is registered, else 0.
std::int32_t player_fade_step(std::int32_t interval);

// Song position of the block being heard (from the output's block-info table).
std::int32_t player_heard_order(std::int32_t ask);  // 0 when ask is 0 or no table exists
std::int32_t player_heard_row(std::int32_t ask);
std::int32_t player_heard_time();                // elapsed ms; 0 without context or table
std::int32_t player_query(std::int32_t what);         // 'o': orderPosition; else songLength
std::int32_t player_song_progress();             // percent; may start the end-of-song fade

// How the output keeps up, from the start of the latest playback (it stays readable after a
// stop, until the next start). Host thread.
struct PlayerHealth {
  std::uint64_t framesPlayed = 0;  // by the device
  std::uint64_t framesMixed = 0;   // into the ring, the first lap included: up to a ring ahead of framesPlayed
  // Blocks the device reached before the output thread had refilled them for that lap. The
  // device played silence for each (a waveOut device replays the old lap instead), and the
  // thread went on mixing ahead of the device from where the song was.
  std::uint64_t lateBlocks = 0;
  ThreadPriorityGrant priority;    // what the system granted the output thread
};
PlayerHealth player_health();

// The current and mixing contexts (null when none).
ModuleContext* player_current_context();
ModuleContext* player_mixing_context();
