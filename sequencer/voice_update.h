// Hands a channel's state to its mixer voice, once per tick.
//
// Reads the channel's updateFlags and writes what changed into the voice the channel drives:
// a trigger (on a fresh partner voice when the current one still sounds, so the old note
// fades out under the new one), the volume and left/right levels, the panning with the
// panning envelope, the frequency with its 32.32 step, and a play-position reset.
// Besides the 9xx sample offset this is the only place where the sequencer writes voices.
// Runs on the thread that mixes.
#pragma once

#include <cstdint>

#include "module/module.h"
#include "module/channel.h"

// Frequencies below this are stored as computed but stepped at this rate.
inline constexpr std::int32_t kLowestStepFrequency = 100;
// The mixer holds a step as 8.24 fixed point, so steps stay below 256 frames per frame.
inline constexpr std::int32_t kHighestStepFrequency = 255 * 44100;

// The voice that takes over from the given one on a trigger: k <-> k + 32.
std::int32_t partner_voice(std::int32_t index);

// Called by the tick engine for every channel at the end of its tick's work. sample is the
// sample the tick looked up for the channel (null counts as emptySample); it is what a
// trigger starts. A channel without a voice is left alone.
void update_voice(Channel* channel, Sample* sample, const ModuleContext* context);
