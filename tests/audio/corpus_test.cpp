// Every real module of the corpus mixed for its first 60 seconds through mix_block, as the game
// mixes it: nothing fails (the sanitizer builds watch every read), and a second render of the
// same module gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>

#include "audio/mixer.h"
#include "module/byte_stream.h"
#include "player/player.h"
#include "support/corpus.h"

namespace {

constexpr int kBlocks = 60 * kOutputRate / kBlockFrames + 1;

// A hash of the first 60 s of the module's mix (FNV-1a over the 16-bit words), or 0 when the
// loader refuses it.
std::uint64_t render_hash(const std::vector<std::uint8_t>& bytes) {
  byte_stream_set_hooks();
  ByteStream stream{bytes};
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (context == nullptr) return 0;
  reset_playing_state(context, 0);
  mixer_open();
  std::uint64_t hash = 14695981039346656037ull;
  for (int b = 0; b < kBlocks; ++b) {
    const std::int32_t block = mixer_block_index();
    mix_block(context);
    for (const std::uint32_t word : mixer_ring().subspan(static_cast<std::size_t>(block) * kBlockFrames, kBlockFrames)) {
      hash = (hash ^ word) * 1099511628211ull;
    }
  }
  mixer_close();
  player_stop(context);
  module_context_free(context);
  return hash;
}

TEST(AudioCorpus, EveryModuleMixesItsFirstMinuteTheSameTwice) {
  const auto files = corpus_files("xm", ".xm");
  if (files.empty()) SKIP_WITHOUT_CORPUS("XM corpus");
  int mixed = 0;
  for (const auto& path : files) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    const std::uint64_t first = render_hash(bytes);
    if (first == 0) continue;  // refused by the loader
    EXPECT_EQ(render_hash(bytes), first) << path.filename();
    ++mixed;
  }
  EXPECT_GE(mixed, 90);
}

}  // namespace
