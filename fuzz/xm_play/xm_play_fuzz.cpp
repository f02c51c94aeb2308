// Feeds arbitrary bytes to the whole music path: the XM loader, then three seconds of the
// sequencer and the mixer, block by block as the output thread mixes them (no device). Nothing
// may crash, leak, read outside a sample or hang; the mixed words are read so that a poisoned
// value would show.
#include <cstdint>
#include <cstdlib>

#include "audio/mixer.h"
#include "module/byte_stream.h"
#include "module/module_check.h"
#include "player/player.h"

namespace {
constexpr int kBlocks = 3 * kOutputRate / kBlockFrames;  // three seconds
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_stream_set_hooks();
  ByteStream stream{std::span(data, size)};
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (!context) return 0;
  if (module_invariant_failure(context)) std::abort();
  reset_playing_state(context, 0);
  mixer_open();
  std::uint32_t sum = 0;
  for (int b = 0; b < kBlocks; ++b) {
    const std::int32_t block = mixer_block_index();
    mix_block(context);
    for (const std::uint32_t word : mixer_ring().subspan(static_cast<std::size_t>(block) * kBlockFrames, kBlockFrames)) {
      sum += word;
    }
  }
  mixer_close();
  module_context_free(context);
  return static_cast<int>(sum & 0);
}
