// The player's one state record, shared by its own files (and read by its tests), not by the
// host: the current and mixing contexts, the fade timing, the song-progress memory and what the
// host thread and the output thread share.
//
// Threads: the host thread writes stopRequest, threadStarted, thread, device and mixing (the
// last only while it holds the mixing gate), and resets the ring before the thread starts; the
// output thread writes threadEnded, fadeEnded, heardBlock, blocksMixed and lastFadeStepTime and
// publishes the ring's blocks; the device plays the ring (platform/wave_ring.h says who touches
// what there). Every word both threads touch is an atomic of its own.
// The mixing gate is a small lock that both sides take with acquire and give back with
// release: the output thread holds it for one block, the host holds it while it resets or frees
// what the mixer reads, so neither ever sees the other's tables half-changed. threadEnded is
// stored with release after the thread's last work and read with acquire.
#pragma once

#include <atomic>
#include <cstdint>

#include "module/module.h"
#include "platform/thread.h"
#include "platform/wave_out.h"
#include "platform/wave_ring.h"
#include "player/output.h"

// The mixing gate's states.
inline constexpr std::int32_t kMixGateOpen = 0;
inline constexpr std::int32_t kMixGateMixing = 1;  // the output thread is inside a block
inline constexpr std::int32_t kMixGateHeld = 2;    // the host is changing what the mixer reads

// fadeEnded: whether a finished fade-out waits to be passed to the host's faded-out hook.
inline constexpr std::int32_t kNoFadeOutToReport = 0;
inline constexpr std::int32_t kFadeOutToReport = 2;

// What the song-progress query remembers of the context it last measured.
struct SongProgressMemory {
  const ModuleContext* context = nullptr;
  std::int32_t songLength = 0;
  float orderWeight = 0.0f;
  float rowWeight = 0.0f;
  std::int32_t lastProgress = 0;
};

struct PlayerState {
  // The context the control operations act on; stored with release so that the output
  // thread's fade step, which loads it with acquire, sees a fully reset context.
  std::atomic<ModuleContext*> current{nullptr};
  // The context the mixer and the sequencer drive; changed only while no block can be mixed.
  ModuleContext* mixing = nullptr;
  std::atomic<std::int32_t> fadeInterval{0};     // ms between two fade steps
  std::atomic<std::uint32_t> lastFadeStepTime{0};
  SongProgressMemory progress;                   // host thread only

  // The output: device, thread and the flags they share.
  std::atomic<bool> stopRequest{false};
  std::atomic<std::int32_t> mixGate{kMixGateOpen};
  std::atomic<bool> threadEnded{true};      // false from just before the thread starts to its end
  std::atomic<std::int32_t> fadeEnded{kNoFadeOutToReport};
  std::atomic<std::int32_t> heardBlock{0};  // the ring block the device is playing
  bool threadStarted = false;               // host thread only: an output thread was created
  PlatformThread* thread = nullptr;
  ThreadPriorityGrant lastGrant;            // host thread only: the grant of the last thread, once joined
  PlatformWaveOut* device = nullptr;

  // The ring's handover and counts: the device plays ring.bytes (the mixer's ring); blocksMixed
  // counts the blocks mixed since playback began (the first lap included).
  WaveRing ring;
  std::atomic<std::uint64_t> blocksMixed{0};
  std::atomic<OutputPollHook> pollHook{nullptr};  // see player_set_output_poll_hook
};

extern PlayerState player_state;

// The current context, stored with release. Host thread only.
void set_current_context(ModuleContext* context);
// Drops the song-progress memory of a context that is being freed, so that a later context
// at the same address starts from 0.
void forget_song_progress(const ModuleContext* context);

// player_start, after the playing state is reset and the mixer is open: opens the wave device,
// fills the whole ring, starts the device looping over it and then the output thread. 1, or 0
// when the device will not open or the thread cannot start (nothing of the output is left
// running then; player_stop releases the rest).
int output_open();
// player_stop, after stopRequest is set and no block is being mixed: waits for the thread to
// end and joins it, then stops and releases the device. Harmless when nothing is open.
void output_close();
