// The music hookup (see music.h). Its stream, buffer and context live in the game's state
// record. Main thread only.
#include "game/music.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/load_file.h"
#include "base/output_format.h"
#include "base/registry.h"
#include "game/internal.h"
#include "module/hooks.h"
#include "platform/clock.h"
#include "player/output.h"
#include "player/player.h"

namespace {

constexpr std::uint32_t kAfterFadeMs = 200;

// The whole-program check of a late output thread: with QUORRBAL_TEST_OUTPUT_STALL_MS set, the
// output thread stands still that long, once, after a second of music has been played.
constexpr const char* kStallVariable = "QUORRBAL_TEST_OUTPUT_STALL_MS";
constexpr std::uint64_t kStallAfterFrames = kOutputRate;
std::atomic<std::uint32_t> stall_ms{0};

void stall_once(std::uint64_t frames_played) {
  if (frames_played < kStallAfterFrames) return;
  if (const std::uint32_t ms = stall_ms.exchange(0)) platform_sleep(ms);
}

void arm_stall_for_checks() {
  const char* value = std::getenv(kStallVariable);
  const long ms = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  if (ms <= 0 || ms > 10000) return;
  stall_ms = static_cast<std::uint32_t>(ms);
  player_set_output_poll_hook(stall_once);
}

MemoryStream* stream_of(void* handle) { return static_cast<MemoryStream*>(handle); }

// Makes a context of the bytes (through the one memory stream) and starts it; the context
// becomes the current music even when it does not start, so that it is freed later.
int start_module(const std::uint8_t* data, std::size_t size) {
  GameState& game = game_state;
  game.music.stream = {static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX)), 0, data};
  game.music.current = data != nullptr ? module_context_create(&game.music.stream, nullptr) : nullptr;
  return player_start(game.music.current);
}

void free_current_music() {
  ModuleContext*& current = game_state.music.current;
  player_stop(current);
  module_context_free(current);
  current = nullptr;
}

}  // namespace

// >>the memory stream

void* stream_open(void* stream) { return stream; }

void stream_close(void*) {}

void stream_read(void* destination, std::int32_t length, void* handle) {
  MemoryStream* stream = stream_of(handle);
  if (stream == nullptr || destination == nullptr || length <= 0 || stream->data == nullptr) return;
  const std::int64_t position = std::clamp(stream->position, 0, std::max(stream->size, 0));
  const std::int64_t count = std::min<std::int64_t>(length, stream->size - position);
  if (count > 0) std::memcpy(destination, stream->data + position, static_cast<std::size_t>(count));
  stream->position = static_cast<std::int32_t>(position + std::max<std::int64_t>(count, 0));
}

void* stream_seek(void* handle, std::int32_t offset, std::int32_t origin) {
  MemoryStream* stream = stream_of(handle);
  if (stream == nullptr) return handle;
  std::int64_t position = stream->position;
  switch (origin & 0xFF) {
    case kSeekFromStart: position = offset; break;
    case kSeekFromCurrent: position += offset; break;
    case kSeekFromEnd: position = std::int64_t{stream->size} + offset; break;
    default: return handle;
  }
  // The position never leaves the data: past the end is the end, before the start the start.
  stream->position = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, std::max(stream->size, 0)));
  return handle;
}

std::int32_t stream_tell(void* handle) { return stream_of(handle) != nullptr ? stream_of(handle)->position : 0; }

// >>starting, switching, stopping

ModuleContext* current_music() { return game_state.music.current; }

void start_embedded_music(LoadedModule picked) {
  arm_stall_for_checks();
  player_set_hooks({stream_open, stream_close, stream_read, stream_seek, stream_tell, nullptr, nullptr, nullptr});
  MusicState& music = game_state.music;
  music.buffer = picked;
  if (picked.data != nullptr && start_module(static_cast<const std::uint8_t*>(picked.data),
                                             static_cast<std::size_t>(std::max(picked.size, 0)))) {
    return;  // the archive's member plays
  }
  if (music.current != nullptr) free_current_music();
  const std::span<const std::uint8_t> module = embedded_module();
  if (!module.empty()) start_module(module.data(), module.size());
}

int switch_module(const char* path) {
  std::size_t size = 0;
  void* data = load_whole_file(path, &size);
  free_current_music();
  MusicState& music = game_state.music;
  if (music.buffer.data != nullptr) registry_free(music.buffer.data, nullptr);
  music.buffer = {data, data != nullptr ? static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX)) : 0};
  return start_module(static_cast<const std::uint8_t*>(data), size);
}

void stop_music() {
  if (game_state.music.current == nullptr) return;
  player_fade_out_and_wait();
  platform_sleep(kAfterFadeMs);
  const std::uint64_t late = player_health().lateBlocks;
  if (late != 0) {
    std::fprintf(stderr, "quorrbal: %llu late blocks (the sound output fell behind; each played 20 ms of silence)\n",
                 static_cast<unsigned long long>(late));
  }
}
