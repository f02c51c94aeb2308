// Feeds arbitrary bytes to the XM loader through the player's
// stream hooks. A module that loads must keep every invariant; either way nothing may crash,
// leak or allocate without bound (the runner sets a malloc limit).
#include <cstdint>
#include <cstdlib>

#include "module/byte_stream.h"
#include "module/module_check.h"
#include "player/player.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_stream_set_hooks();
  ByteStream stream{std::span(data, size)};
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (!context) return 0;
  if (module_invariant_failure(context)) std::abort();
  module_context_free(context);
  return 0;
}
