// The mixing gate (see output.h) and the player's one state record. The gate is taken by the
// output thread around every block and by the host thread around every change to the tables
// the mixer reads.
#include "player/output.h"

#include <thread>

#include "player/internal.h"

PlayerState player_state;

namespace {
// True on the thread that holds the gate for a block: a hook called from inside the block
// (post-mix) that reaches a host operation must not wait for itself.
thread_local bool mixing_on_this_thread = false;
}  // namespace

int output_begin_block() {
  std::int32_t open = kMixGateOpen;
  mixing_on_this_thread = player_state.mixGate.compare_exchange_strong(open, kMixGateMixing, std::memory_order_acquire,
                                                                       std::memory_order_relaxed);
  return mixing_on_this_thread;
}

void output_end_block() {
  mixing_on_this_thread = false;
  player_state.mixGate.store(kMixGateOpen, std::memory_order_release);
}

void player_hold_mixer() {
  if (mixing_on_this_thread) return;  // the tables are already this thread's
  for (;;) {
    std::int32_t open = kMixGateOpen;
    if (player_state.mixGate.compare_exchange_weak(open, kMixGateHeld, std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
      return;
    }
    std::this_thread::yield();  // a block takes well under a millisecond to mix
  }
}

void player_release_mixer() {
  if (!mixing_on_this_thread) player_state.mixGate.store(kMixGateOpen, std::memory_order_release);
}

int player_output_thread_running() {
  return player_state.threadStarted && !player_state.threadEnded.load(std::memory_order_acquire);
}

std::int32_t player_heard_block() { return player_state.heardBlock.load(std::memory_order_relaxed); }
