// The player's hook table and the stream reader over it.
//
// The player never opens files or touches the host's memory itself: the host registers five
// stream hooks and three notifications once at start-up, and every module byte the loader
// sees comes through a Reader over the stream hooks. Owns the process-wide hook table.
// Registration runs on the main thread before any context exists; the notifications are
// read by the output thread too, so they are atomic pointers.
#pragma once

#include <cstdint>

// Host stream hooks. The descriptor and handle are the host's own, opaque to the player.
using OpenHook = void* (*)(void* descriptor);       // null: cannot be read
using CloseHook = void (*)(void* handle);           // once per successful open
// Reads copy up to count bytes and advance by the number copied; seeks return the handle.
// The player uses neither result: it learns the stream's size by seeking to the end.
using ReadHook = void (*)(void* buffer, std::int32_t count, void* handle);
using SeekHook = void* (*)(void* handle, std::int32_t offset, std::int32_t origin);
using TellHook = std::int32_t (*)(void* handle);
// Notifications. postMix gets the 16-bit block just mixed (interleaved stereo, count values)
// on the output thread; fadedOut and songEnd have no arguments.
using PostMixHook = void (*)(std::int16_t* samples, std::int32_t count);
using FadedOutHook = void (*)();
using SongEndHook = void (*)();

// Stream origins for reader_seek and SeekHook. Hosts are expected to accept kSeekFromEnd;
// the loader uses it once to learn the stream's size.
inline constexpr std::int32_t kSeekFromStart = 0;
inline constexpr std::int32_t kSeekFromCurrent = 1;
inline constexpr std::int32_t kSeekFromEnd = 2;

// The host's hooks, registered in one call.
struct PlayerHooks {
  OpenHook openHook = nullptr;
  CloseHook closeHook = nullptr;
  ReadHook readHook = nullptr;
  SeekHook seekHook = nullptr;
  TellHook tellHook = nullptr;
  PostMixHook postMixHook = nullptr;    // may be null
  FadedOutHook fadedOutHook = nullptr;  // may be null
  SongEndHook songEndHook = nullptr;    // may be null
};

// Called by the host once at start-up, before any context is created. With all five stream
// hooks non-null it stores all eight (the last three may be null); with any of the five null
// it clears the five stream hooks and leaves the three notifications as they were.
void player_set_hooks(const PlayerHooks& hooks);

// 1 when the five stream hooks are registered (player_start refuses to run otherwise).
int player_stream_hooks_ready();

// Calls into the notifications; each does nothing when its hook is null.
// notify_post_mix: the mixer, once per block. notify_faded_out: the output thread.
// notify_song_end: player_song_progress.
void notify_post_mix(std::int16_t* samples, std::int32_t count);
void notify_faded_out();
void notify_song_end();
int player_has_faded_out_hook();
int player_has_song_end_hook();
// player_fade_out_and_wait clears the faded-out hook so its own fade reports to nobody.
void player_clear_faded_out_hook();

// One open stream, for the length of one load.
struct Reader {
  void* handle;
};

// Used by module_context_create around xm_load. reader_open returns null (and calls no
// close hook) when the open hook gives no handle; reader_close calls the close hook and
// frees the reader, and does nothing for null.
Reader* reader_open(void* descriptor);
void reader_close(Reader* reader);

// Used by the loader. They pass straight to the hooks; with a null reader (or no hooks) they
// do nothing (and reader_tell returns 0).
void reader_read(void* buffer, std::int32_t count, Reader* reader);
void reader_seek(Reader* reader, std::int32_t offset, std::int32_t origin);
std::int32_t reader_tell(Reader* reader);
