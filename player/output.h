// The mixing gate and the output thread's state, as the host and the tests see them.
//
// The output thread takes the gate around every block; the host takes it around every change
// to what the mixer reads (player_switch_context, player_stop, the order query). The thread is
// the player's own (player/output_thread.cpp); nothing here is for the game.
#pragma once

#include <cstdint>

// Output thread, around each block: output_begin_block returns 0 when the host holds the gate
// (skip the block and try again at the next poll); otherwise mix, then output_end_block.
int output_begin_block();
void output_end_block();

// Host thread: waits until no block is being mixed and keeps the thread from starting one
// until player_release_mixer. Called from inside a block (a post-mix hook), both do nothing.
void player_hold_mixer();
void player_release_mixer();

// 1 while an output thread has been started and has not ended.
int player_output_thread_running();

// The ring block the device is playing, as the output thread last saw it (0 while stopped).
std::int32_t player_heard_block();

// Tests (and the game's stall check): a hook the output thread calls at the start of every
// poll, on the thread, with the frames played so far. It may hold the thread (sleep, wait) to
// stand for a thread that is late or stopped. Null: none. Host thread, at any time: the thread
// loads it afresh at every poll.
using OutputPollHook = void (*)(std::uint64_t frames_played);
void player_set_output_poll_hook(OutputPollHook hook);
