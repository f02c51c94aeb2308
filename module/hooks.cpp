// The hook table, its registration and the stream reader.
// Main thread registers and reads streams; the output thread only calls the notifications.
#include "module/hooks.h"

#include <atomic>
#include <new>

namespace {

// The five stream hooks are plain pointers, because only registration writes them and that happens
// before any load.
struct HookTable {
  OpenHook open = nullptr;
  CloseHook close = nullptr;
  ReadHook read = nullptr;
  SeekHook seek = nullptr;
  TellHook tell = nullptr;
  // Changed by the host while the output thread may call them; relaxed is enough because a
  // function pointer publishes no data of its own.
  std::atomic<PostMixHook> postMix{nullptr};
  std::atomic<FadedOutHook> fadedOut{nullptr};
  std::atomic<SongEndHook> songEnd{nullptr};
};

HookTable hooks;

}  // namespace

void player_set_hooks(const PlayerHooks& given) {
  // All five stream hooks are stored together or not at all. A partial set clears them, so
  // reader_open gives null and player_stream_hooks_ready reports 0.
  const bool complete = given.openHook && given.closeHook && given.readHook && given.seekHook && given.tellHook;
  hooks.open = complete ? given.openHook : nullptr;
  hooks.close = complete ? given.closeHook : nullptr;
  hooks.read = complete ? given.readHook : nullptr;
  hooks.seek = complete ? given.seekHook : nullptr;
  hooks.tell = complete ? given.tellHook : nullptr;
  // An incomplete set leaves the three notifications as they were.
  if (!complete) return;
  hooks.postMix.store(given.postMixHook, std::memory_order_relaxed);
  hooks.fadedOut.store(given.fadedOutHook, std::memory_order_relaxed);
  hooks.songEnd.store(given.songEndHook, std::memory_order_relaxed);
}

// Testing open alone is enough, since the five are only ever set or cleared together.
int player_stream_hooks_ready() { return hooks.open != nullptr ? 1 : 0; }

void notify_post_mix(std::int16_t* samples, std::int32_t count) {
  // The pointer is loaded once, so the hook that is called is the same one that was tested, even
  // if the host swaps it meanwhile.
  if (PostMixHook hook = hooks.postMix.load(std::memory_order_relaxed)) hook(samples, count);
}

void notify_faded_out() {
  if (FadedOutHook hook = hooks.fadedOut.load(std::memory_order_relaxed)) hook();
}

void notify_song_end() {
  if (SongEndHook hook = hooks.songEnd.load(std::memory_order_relaxed)) hook();
}

int player_has_faded_out_hook() {
  return hooks.fadedOut.load(std::memory_order_relaxed) != nullptr ? 1 : 0;
}

int player_has_song_end_hook() {
  return hooks.songEnd.load(std::memory_order_relaxed) != nullptr ? 1 : 0;
}

void player_clear_faded_out_hook() { hooks.fadedOut.store(nullptr, std::memory_order_relaxed); }

// This returns null when no hooks are registered or when the open hook yields no handle. In either
// case no close hook is called.
Reader* reader_open(void* descriptor) {
  if (!hooks.open) return nullptr;
  void* handle = hooks.open(descriptor);
  if (!handle) return nullptr;
  Reader* reader = new (std::nothrow) Reader{handle};
  // A non-null open guarantees the close hook is set too. When the Reader cannot be allocated, the
  // handle is closed here so that it is not left open.
  if (!reader) hooks.close(handle);
  return reader;
}

void reader_close(Reader* reader) {
  if (!reader) return;
  // The Reader is freed even when no close hook remains.
  if (hooks.close) hooks.close(reader->handle);
  delete reader;
}

void reader_read(void* buffer, std::int32_t count, Reader* reader) {
  // Null buffers and counts of zero or less never reach the host's read hook.
  if (!reader || !hooks.read || !buffer || count <= 0) return;
  hooks.read(buffer, count, reader->handle);
}

void reader_seek(Reader* reader, std::int32_t offset, std::int32_t origin) {
  if (reader && hooks.seek) hooks.seek(reader->handle, offset, origin);
}

std::int32_t reader_tell(Reader* reader) {
  if (!reader || !hooks.tell) return 0;
  return hooks.tell(reader->handle);
}
