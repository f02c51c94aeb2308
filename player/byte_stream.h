// player/byte_stream.h: the five stream hooks over a module held in memory, for hosts that
// have the bytes at hand (the module tool, the tests, the fuzz target, the benchmarks).
//
// The descriptor given to module_context_create is a ByteStream; opening it rewinds it. Seeks
// take origins 0, 1 and 2 and stay inside the bytes; reads past the end copy what is there.
// One ByteStream serves one load at a time, on the thread that loads.
#pragma once

#include <cstdint>
#include <span>

#include "player/hooks.h"

struct ByteStream {
  std::span<const uint8_t> bytes;
  int64_t position = 0;
};

void* byte_stream_open(void* descriptor);  // the ByteStream itself; null for null
void byte_stream_close(void* handle);
void byte_stream_read(void* buffer, int32_t count, void* handle);
void* byte_stream_seek(void* handle, int32_t offset, int32_t origin);
int32_t byte_stream_tell(void* handle);

// Registers the five hooks above, with the given notifications.
void byte_stream_set_hooks(PostMixHook post_mix = nullptr, FadedOutHook faded_out = nullptr,
                           SongEndHook song_end = nullptr);
