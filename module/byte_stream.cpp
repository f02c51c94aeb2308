// Stream hooks over bytes in memory; runs on the loading thread.
#include "module/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace {
ByteStream* stream_of(void* handle) { return static_cast<ByteStream*>(handle); }
std::int64_t size_of(const ByteStream* stream) { return static_cast<std::int64_t>(stream->bytes.size()); }
}  // namespace

void* byte_stream_open(void* descriptor) {
  // Rewinds only a non-null descriptor. The descriptor itself becomes the handle, which the other
  // hooks cast back to the ByteStream.
  if (descriptor) stream_of(descriptor)->position = 0;
  return descriptor;
}

void byte_stream_close(void*) {}

void byte_stream_read(void* buffer, std::int32_t count, void* handle) {
  ByteStream* stream = stream_of(handle);
  // Copies at most the bytes left. With 10 bytes, position 8 and count 4, n is 2, so 2 bytes are
  // copied and position becomes 10. At or past the end n is 0 and nothing moves.
  const std::int64_t n = std::clamp<std::int64_t>(size_of(stream) - stream->position, 0, count);
  if (n > 0) std::memcpy(buffer, stream->bytes.data() + stream->position, static_cast<std::size_t>(n));
  stream->position += n;
}

void* byte_stream_seek(void* handle, std::int32_t offset, std::int32_t origin) {
  ByteStream* stream = stream_of(handle);
  // Any origin other than current or end counts from the start.
  const std::int64_t base = origin == kSeekFromCurrent ? stream->position
                       : origin == kSeekFromEnd   ? size_of(stream)
                                                   : 0;
  // The target is clamped into 0..size. For example, offset -5 from the start lands on 0, and
  // offset 3 from the end lands on size.
  stream->position = std::clamp<std::int64_t>(base + offset, 0, size_of(stream));
  return handle;
}

// The 64-bit position is narrowed to 32 bits.
std::int32_t byte_stream_tell(void* handle) { return static_cast<std::int32_t>(stream_of(handle)->position); }

void byte_stream_set_hooks(PostMixHook post_mix, FadedOutHook faded_out, SongEndHook song_end) {
  player_set_hooks({byte_stream_open, byte_stream_close, byte_stream_read, byte_stream_seek,
                   byte_stream_tell, post_mix, faded_out, song_end});
}
