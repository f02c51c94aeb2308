// Sprite animation records (see animation.h). Main thread only.
#include "draw/animation.h"

#include <new>
#include <vector>

#include "draw/frame.h"

// Starts at frame 0 with lastStepTime 0, so with a 45 ms interval the first advance steps once
// frame_time exceeds 45.
struct Animation {
  std::uint32_t lastStepTime = 0;
  std::int32_t interval = 0;
  std::int32_t frameIndex = 0;
  std::int32_t endMode = kAnimationWrap;
  AnimationCallback on_end = nullptr;
  AnimationCallback on_step = nullptr;
  AnimationCallback on_wait = nullptr;
  std::vector<const RunImage*> frames;
};

Animation* animation_new(std::span<const RunImage* const> frames, std::int32_t interval_ms,
                         std::int32_t end_mode, AnimationCallback on_end, AnimationCallback on_step,
                         AnimationCallback on_wait) {
  if (frames.empty() || interval_ms < 0) return nullptr;
  if (end_mode != kAnimationWrap && end_mode != kAnimationHold) return nullptr;
  auto* animation = new (std::nothrow) Animation;
  if (animation == nullptr) return nullptr;
  animation->interval = interval_ms;
  animation->endMode = end_mode;
  animation->on_end = on_end;
  animation->on_step = on_step;
  animation->on_wait = on_wait;
  // Copies the pointers only; the record never frees the images they point to.
  animation->frames.assign(frames.begin(), frames.end());
  return animation;
}

void animation_free(AnimationHandle handle) {
  if (handle == nullptr) return;
  delete *handle;
  *handle = nullptr;
}

int animation_advance(AnimationHandle handle) {
  if (handle == nullptr || *handle == nullptr) return 0;
  Animation& animation = **handle;
  // An unsigned difference, like every timer of the program, so that the animation keeps
  // running when the tick count passes 2^31 or wraps.
  if (frame_time - animation.lastStepTime <= static_cast<std::uint32_t>(animation.interval)) {
    // Example: interval 45 and last step at 1000: frame_time 1045 gives 45, which is not past the
    // interval, so it waits; 1046 steps.
    if (animation.on_wait != nullptr) animation.on_wait(handle);
    return 0;
  }
  const auto count = static_cast<std::int32_t>(animation.frames.size());
  AnimationCallback callback = animation.on_step;
  // Example with 9 frames: from index 8 the index becomes 9, which is at least the count, so Wrap
  // gives 0 and Hold gives 8, and on_end replaces on_step. Under Hold every later step lands here
  // again and reruns on_end.
  if (++animation.frameIndex >= count) {
    animation.frameIndex = animation.endMode == kAnimationHold ? count - 1 : 0;
    callback = animation.on_end;
  }
  // Stamped before the callback, since the record may no longer exist once it returns.
  animation.lastStepTime = frame_time;
  // The callback comes last: it may free the record through the handle.
  if (callback != nullptr) callback(handle);
  return 1;
}

void animation_draw(AnimationHandle handle, int x, int y, int hidden) {
  animation_advance(handle);
  // Checked after advancing, because a callback may have freed the record and nulled the handle's
  // variable.
  if (hidden != 0 || handle == nullptr || *handle == nullptr) return;
  const Animation& animation = **handle;
  // The index is always in 0 .. count - 1, as animation_new refuses an empty frame list.
  draw_image(animation.frames[static_cast<std::size_t>(animation.frameIndex)], x, y);
}

std::int32_t animation_frame(AnimationHandle handle) {
  return handle == nullptr || *handle == nullptr ? 0 : (*handle)->frameIndex;
}
