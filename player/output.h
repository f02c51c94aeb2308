// What the player shares with the audio output (device, ring and thread).
//
// The player owns the flags and the block-info table that the host thread and the output
// thread share; an audio back-end registers a PlayerOutputDevice that opens the device,
// fills the ring and runs the output thread. Without one, player_start resets the playing
// state and then fails as if no device could be opened.
//
// Threads: the host thread writes stopRequest and reads the rest; the output thread writes
// threadEnded, fadeEnded, heardBlock and the block infos. Each flag is an atomic on its own.
// The mixing flag is a small gate that both sides take with acquire and give back with
// release: the output thread holds it for one block, the host holds it while it resets or
// frees what the mixer reads. So the host never changes the tables in the middle of a block,
// and the thread never starts a block while the host is changing them. threadEnded is stored
// with release after the thread's last work and read with acquire.
#pragma once

#include <atomic>
#include <cstdint>

// Output geometry at 44,100 Hz: blocks of 884 frames (20 ms rounded up to 4 frames), six of
// them in the looping ring (about 120 ms).
inline constexpr std::int32_t kOutputBlockFrames = 884;
inline constexpr std::int32_t kOutputBlockCount = 6;

// The song position at the end of one mixed block; the position queries read the block that
// is being heard. Aligned to its size so that std::atomic<BlockInfo> is one lock-free word.
struct alignas(8) BlockInfo {
  std::uint8_t orderPosition;  // low byte of the context's value
  std::uint8_t row;            // low byte
  std::int32_t elapsedMs;
};

struct PlayerOutputShared {
  std::atomic<bool> stopRequest{false};
  std::atomic<std::int32_t> mixGate{0};      // MIX_GATE_* below
  std::atomic<bool> threadEnded{true};  // false from the thread's start to its end
  std::atomic<std::int32_t> fadeEnded{0};    // 2: a finished fade-out not yet passed to the host
  std::atomic<std::int32_t> heardBlock{0};   // index of the block the device is playing
  std::atomic<std::int32_t> blockIndex{0};   // next block the mixer fills
  bool threadStarted = false;           // host thread only: an output thread was created
  // Allocated by player_start, freed by player_stop; null while stopped. The entries are
  // written by the mixer and read by the host's queries, each as one atomic word.
  std::atomic<BlockInfo>* blockInfo = nullptr;
};

inline constexpr std::int32_t kMixGateOpen = 0;
inline constexpr std::int32_t kMixGateMixing = 1;  // the output thread is inside a block
inline constexpr std::int32_t kMixGateHeld = 2;    // the host is changing what the mixer reads

// The one shared output record.
extern PlayerOutputShared player_output;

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

// An audio back-end. Both run on the host thread inside player_start / player_stop.
struct PlayerOutputDevice {
  // After the playing state is reset and the block-info table exists: opens the device,
  // fills the ring through the mixer, clears stopRequest, stores threadEnded false and
  // threadStarted true, then starts the output thread. Returns 1, or 0 when the device
  // cannot be opened.
  int (*open)();
  // After stopRequest is set, no block is being mixed and the thread has ended: joins the
  // thread and releases the mix buffer, the device and the ring. Harmless when none is open.
  void (*close)();
};

// The audio back-end, once at start-up; null removes it.
void player_set_output_device(const PlayerOutputDevice* device);
// The registered back-end, or null; player_start and player_stop use it.
const PlayerOutputDevice* player_output_device();
