// fuzz/xm_load/xm_load_fuzz.cpp: feeds arbitrary bytes to the XM loader through the player's
// stream hooks. A module that loads must keep every invariant; either way nothing may crash,
// leak or allocate without bound (the runner sets a malloc limit).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "player/hooks.h"
#include "player/module_check.h"
#include "player/player.h"

namespace {

struct FuzzStream {
  const uint8_t* data;
  int64_t size;
  int64_t position;
};

void* fuzz_open(void* descriptor) { return descriptor; }
void fuzz_close(void*) {}
void fuzz_read(void* buffer, int32_t count, void* handle) {
  auto* stream = static_cast<FuzzStream*>(handle);
  const int64_t n = std::clamp<int64_t>(stream->size - stream->position, 0, count);
  if (n > 0) std::memcpy(buffer, stream->data + stream->position, static_cast<size_t>(n));
  stream->position += n;
}
void* fuzz_seek(void* handle, int32_t offset, int32_t origin) {
  auto* stream = static_cast<FuzzStream*>(handle);
  const int64_t base = origin == SEEK_FROM_CURRENT ? stream->position : origin == SEEK_FROM_END ? stream->size : 0;
  stream->position = std::clamp<int64_t>(base + offset, 0, stream->size);
  return handle;
}
int32_t fuzz_tell(void* handle) { return static_cast<int32_t>(static_cast<FuzzStream*>(handle)->position); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  player_set_hooks(fuzz_open, fuzz_close, fuzz_read, fuzz_seek, fuzz_tell, nullptr, nullptr, nullptr);
  FuzzStream stream{data, static_cast<int64_t>(size), 0};
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (!context) return 0;
  if (module_invariant_failure(context)) std::abort();
  module_context_free(context);
  return 0;
}
