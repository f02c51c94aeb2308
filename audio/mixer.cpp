// The block level of the mixer (see mixer.h): ticks at the right frames, the block's
// conversion into the ring, its song position, the post-mix hook and the copy published for
// the scope. Owns the mixer's one state record. Runs on the thread that mixes, except the
// open, close and read functions, which the host thread calls.
#include "audio/mixer.h"

#include <algorithm>
#include <array>

#include "audio/internal.h"
#include "module/hooks.h"

namespace {

// A copy of one mixed block for the scope, written with relaxed atomic stores so that the main
// thread may read it while the output thread mixes.
struct PublishedBlock {
  std::array<std::atomic<std::uint32_t>, kBlockFrames> frames{};
};

struct MixerState {
  std::atomic<bool> open{false};
  std::array<std::uint32_t, kRingFrames> ring{};
  alignas(16) std::array<float, kBlockFrames> left{};  // the block's sums, left and right apart
  alignas(16) std::array<float, kBlockFrames> right{};
  std::atomic<std::int32_t> blockIndex{0};
  std::array<std::atomic<BlockInfo>, kRingBlocks> blockInfo{};
  std::array<PublishedBlock, kRingBlocks> published{};
  std::atomic<const PublishedBlock*> lastBlock{nullptr};
};
MixerState mixer;

static_assert(std::atomic<BlockInfo>::is_always_lock_free);

// 1 / rate in single precision, as the elapsed time is counted: a stretch of 882 frames adds
// 19 ms, not 20.
const float kTimeFactor = 1.0f / static_cast<float>(kOutputRate);

std::int32_t elapsed_ms(std::int32_t frames) {
  return static_cast<std::int32_t>(static_cast<double>(frames) * static_cast<double>(kTimeFactor) * 1000.0);
}

// Mixes B frames of the context into the block's sums, running its tick function before the
// first frame of every tick.
void mix_ticks(ModuleContext* context) {
  std::int32_t left = context->framesLeftInTick;
  for (std::int32_t done = 0; done < kBlockFrames;) {
    if (left <= 0) {
      if (context->tickFunction != nullptr) context->tickFunction(context);
      left = std::max<std::int32_t>(context->framesPerTick, 1);  // read after the tick: Fxx may change it
    }
    const std::int32_t n = std::min(left, kBlockFrames - done);
    mix_voices_into({mixer.left.data() + done, mixer.right.data() + done}, n);
    done += n;
    left -= n;
    context->elapsedMs += elapsed_ms(n);
  }
  context->framesLeftInTick = left;
}

void publish(std::int32_t block, const std::uint32_t* words) {
  PublishedBlock& copy = mixer.published[static_cast<std::size_t>(block)];
  for (std::int32_t i = 0; i < kBlockFrames; ++i) copy.frames[static_cast<std::size_t>(i)].store(words[i], std::memory_order_relaxed);
  mixer.lastBlock.store(&copy, std::memory_order_release);
}

}  // namespace

void mixer_open() {
  mixer.ring.fill(0);
  for (auto& info : mixer.blockInfo) info.store(BlockInfo{}, std::memory_order_relaxed);
  mixer.blockIndex.store(0, std::memory_order_relaxed);
  mixer.open.store(true, std::memory_order_release);
}

void mixer_close() {
  mixer.open.store(false, std::memory_order_release);
  mixer.blockIndex.store(0, std::memory_order_relaxed);
}

int mixer_is_open() { return mixer.open.load(std::memory_order_acquire) ? 1 : 0; }

std::span<std::uint32_t> mixer_ring() {
  if (!mixer_is_open()) return {};
  return mixer.ring;
}

void mix_block(ModuleContext* context) {
  if (context == nullptr || !mixer_is_open()) return;
  const std::int32_t block = mixer.blockIndex.load(std::memory_order_relaxed);
  mixer.left.fill(0.0f);
  mixer.right.fill(0.0f);
  mix_ticks(context);
  const BlockInfo info{static_cast<std::uint8_t>(context->orderPosition), static_cast<std::uint8_t>(context->row),
                       context->elapsedMs};
  mixer.blockInfo[static_cast<std::size_t>(block)].store(info, std::memory_order_relaxed);
  std::uint32_t* words = mixer.ring.data() + static_cast<std::ptrdiff_t>(block) * kBlockFrames;
  convert_sums(words, mixer.left.data(), mixer.right.data(), kBlockFrames);
  notify_post_mix(reinterpret_cast<std::int16_t*>(words), 2 * kBlockFrames);
  publish(block, words);
  mixer.blockIndex.store(block + 1 == kRingBlocks ? 0 : block + 1, std::memory_order_release);
}

std::int32_t mixer_block_index() { return mixer.blockIndex.load(std::memory_order_acquire); }

void mixer_skip_to_block(std::int32_t index) {
  if (index >= 0 && index < kRingBlocks) mixer.blockIndex.store(index, std::memory_order_release);
}

BlockInfo mixer_block_info(std::int32_t index) {
  if (index < 0 || index >= kRingBlocks) return BlockInfo{};
  return mixer.blockInfo[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

std::size_t mixer_copy_last_block(std::span<std::int16_t> out) {
  const PublishedBlock* block = mixer.lastBlock.load(std::memory_order_acquire);
  if (block == nullptr) return 0;
  const std::size_t frames = std::min<std::size_t>(out.size() / 2, kBlockFrames);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint32_t word = block->frames[i].load(std::memory_order_relaxed);
    out[2 * i] = static_cast<std::int16_t>(word & 0xFFFF);
    out[2 * i + 1] = static_cast<std::int16_t>(word >> 16);
  }
  return 2 * frames;
}
