// The five stream hooks over a module held in memory, for hosts that
// have the bytes at hand (the module tool, the tests, the fuzz target, the benchmarks).
//
// The descriptor given to module_context_create is a ByteStream; opening it rewinds it. Seeks
// take origins 0, 1 and 2 and stay inside the bytes; reads past the end copy what is there.
// One ByteStream serves one load at a time, on the thread that loads.
#pragma once

#include <cstdint>
#include <span>

#include "module/hooks.h"

struct ByteStream {
  std::span<const std::uint8_t> bytes;
  std::int64_t position = 0;
};

void* byte_stream_open(void* descriptor);  // the ByteStream itself; null for null
void byte_stream_close(void* handle);
void byte_stream_read(void* buffer, std::int32_t count, void* handle);
void* byte_stream_seek(void* handle, std::int32_t offset, std::int32_t origin);
std::int32_t byte_stream_tell(void* handle);

// Registers the five hooks above, with the given notifications.
void byte_stream_set_hooks(PostMixHook post_mix = nullptr, FadedOutHook faded_out = nullptr,
                           SongEndHook song_end = nullptr);
