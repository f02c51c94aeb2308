// Sprite animation: steps through a list of run images at a fixed interval, measured
// against frame_time (draw/frame.h), and draws the current one. The game's cell cursor is one.
//
// The record belongs to whoever made it (animation_free gives it back). It is reached
// through a handle, the address of the variable that holds the record's address, which is
// also what the callbacks receive. Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "draw/image.h"

struct Animation;
using AnimationHandle = Animation**;
using AnimationCallback = void (*)(AnimationHandle);

enum AnimationEndMode : std::int32_t {
  kAnimationWrap = 0,  // after the last frame comes frame 0
  kAnimationHold = 1,  // the last frame stays once reached
};

// A new record at frame 0 that has never stepped; frames are copied. Null when frames is
// empty, the interval is negative or the end mode is neither of the two above. Callbacks
// may be null: on_end runs when a step reaches the end, on_step after any other step,
// on_wait when a call comes before the interval has passed. Game start-up makes the cursor
// with 9 frames, 45 ms, kAnimationWrap and no callbacks.
Animation* animation_new(std::span<const RunImage* const> frames, std::int32_t interval_ms,
                         std::int32_t end_mode, AnimationCallback on_end, AnimationCallback on_step,
                         AnimationCallback on_wait);

// Gives the record back; the handle's variable is set to null. Null handles are ignored.
void animation_free(AnimationHandle handle);

// Steps to the next frame when more than the interval has passed since the last step
// (unsigned difference of frame_time, so the first call after creation steps at once once
// the clock has passed the interval). Returns 1 when it stepped, 0 when it waited.
int animation_advance(AnimationHandle handle);

// animation_advance, then, unless hidden is non-zero, draw_image of the current frame at
// (x, y). The board calls it for the cursor once per frame.
void animation_draw(AnimationHandle handle, int x, int y, int hidden);

// The index of the frame now showing (0 for a null handle).
std::int32_t animation_frame(AnimationHandle handle);
