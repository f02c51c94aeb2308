// Every real module of the corpus mixed through mix_block, as the game mixes it, against the
// plain frame-by-frame mixer of reference_mixer.h: at every tick the voices the sequencer has
// just set are copied and mixed the plain way for the tick's frames, and the 16-bit frames that
// mix_block puts into the ring must be those sums, rounded and clipped, within two steps (the
// two add their floats in different orders, and mix_block rounds a running ramp where a block
// ends inside a tick). The sanitizer builds watch every read of the real mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/mixer.h"
#include "module/byte_stream.h"
#include "player/player.h"
#include "reference_mixer.h"
#include "support/corpus.h"

namespace {

constexpr int kSeconds = 20;
constexpr int kBlocks = kSeconds * kOutputRate / kBlockFrames;
constexpr int kTolerance = 2;  // 16-bit steps

// The plain mix of every tick so far, interleaved, from the first frame on.
std::vector<float> plain_sums;
TickFunction sequencer_tick = nullptr;

void tick_and_mix_plainly(ModuleContext* context) {
  sequencer_tick(context);
  const std::int32_t frames = std::max(context->framesPerTick, 1);
  const std::size_t start = plain_sums.size();
  plain_sums.resize(start + 2 * static_cast<std::size_t>(frames), 0.0f);
  std::array<Voice, kMixedVoiceCount> copies;
  std::copy_n(voices.begin(), kMixedVoiceCount, copies.begin());
  for (Voice& voice : copies) reference::mix_voice(voice, std::span(plain_sums).subspan(start), frames);
}

std::int32_t rounded(float sum) {
  return static_cast<std::int32_t>(std::clamp(std::nearbyint(sum), -32768.0f, 32767.0f));
}

// The module's first kSeconds through mix_block; false when the loader refuses it. The first
// frame whose left or right sample is off by more than kTolerance fails the test.
bool mix_and_compare(const std::vector<std::uint8_t>& bytes) {
  byte_stream_set_hooks();
  ByteStream stream{bytes};
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (context == nullptr) return false;
  reset_playing_state(context, 0);
  sequencer_tick = context->tickFunction;
  context->tickFunction = tick_and_mix_plainly;
  plain_sums.clear();
  std::vector<std::uint32_t> mixed;
  mixer_open();
  for (int b = 0; b < kBlocks; ++b) {
    const std::int32_t block = mixer_block_index();
    mix_block(context);
    const auto words = mixer_ring().subspan(static_cast<std::size_t>(block) * kBlockFrames, kBlockFrames);
    mixed.insert(mixed.end(), words.begin(), words.end());
  }
  mixer_close();
  player_stop(context);
  module_context_free(context);
  EXPECT_GE(plain_sums.size(), 2 * mixed.size());
  const std::size_t frames = std::min(mixed.size(), plain_sums.size() / 2);
  for (std::size_t f = 0; f < frames; ++f) {
    const auto left = static_cast<std::int16_t>(mixed[f] & 0xFFFF);
    const auto right = static_cast<std::int16_t>(mixed[f] >> 16);
    if (std::abs(left - rounded(plain_sums[2 * f])) > kTolerance ||
        std::abs(right - rounded(plain_sums[2 * f + 1])) > kTolerance) {
      ADD_FAILURE() << "frame " << f << " (" << static_cast<double>(f) / kOutputRate << " s): mixed " << left << ", "
                    << right << "; plain " << plain_sums[2 * f] << ", " << plain_sums[2 * f + 1];
      break;
    }
  }
  return true;
}

TEST(AudioCorpus, EveryModuleMixesAsThePlainMixerDoes) {
  const auto files = corpus_files("xm", ".xm");
  if (files.empty()) SKIP_WITHOUT_CORPUS("XM corpus");
  int mixed = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    if (mix_and_compare(read_file_bytes(path))) ++mixed;
  }
  EXPECT_GE(mixed, 90);
}

}  // namespace
