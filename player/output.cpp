// The state the player shares with the audio output, and its gate.
// The gate is taken by the output thread around every block and by the host thread around
// every change to the tables the mixer reads.
#include "player/output.h"

#include <thread>

static_assert(std::atomic<BlockInfo>::is_always_lock_free);

PlayerOutputShared player_output;

namespace {
const PlayerOutputDevice* output_device = nullptr;
// True on the thread that holds the gate for a block: a hook called from inside the block
// (post-mix) that reaches a host operation must not wait for itself.
thread_local bool mixing_on_this_thread = false;
}  // namespace

void player_set_output_device(const PlayerOutputDevice* device) { output_device = device; }

const PlayerOutputDevice* player_output_device() { return output_device; }

int output_begin_block() {
  std::int32_t open = kMixGateOpen;
  mixing_on_this_thread = player_output.mixGate.compare_exchange_strong(
      open, kMixGateMixing, std::memory_order_acquire, std::memory_order_relaxed);
  return mixing_on_this_thread;
}

void output_end_block() {
  mixing_on_this_thread = false;
  player_output.mixGate.store(kMixGateOpen, std::memory_order_release);
}

void player_hold_mixer() {
  if (mixing_on_this_thread) return;  // the tables are already this thread's
  for (;;) {
    std::int32_t open = kMixGateOpen;
    if (player_output.mixGate.compare_exchange_weak(open, kMixGateHeld, std::memory_order_acquire,
                                                    std::memory_order_relaxed)) {
      return;
    }
    std::this_thread::yield();  // a block takes about a millisecond to mix
  }
}

void player_release_mixer() {
  if (!mixing_on_this_thread) player_output.mixGate.store(kMixGateOpen, std::memory_order_release);
}

int player_output_thread_running() {
  return player_output.threadStarted && !player_output.threadEnded.load(std::memory_order_acquire);
}
