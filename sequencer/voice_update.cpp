// Trigger, levels, panning and frequency of a channel's voice.
// Runs on the thread that mixes.
#include "sequencer/voice_update.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sequencer/tick_engine.h"

namespace {

// 255 / 2^35 in single precision: the level of volume 64, envelope 64, no fade-out and
// global volume 64 comes out at 127.
constexpr float kLevelScale = 7.4214767664670944e-09f;

// XM panning: 0 is full left, 255 full right.
std::int32_t left_part(std::int32_t level, std::int32_t panning) {
  // Centre panning 128 with level 127 gives 127 x 127 / 255 = 63 on the left and 127 x 128 / 255 =
  // 63 on the right.
  return static_cast<std::int32_t>(std::int64_t{level} * (255 - panning) / 255);
}
std::int32_t right_part(std::int32_t level, std::int32_t panning) {
  return static_cast<std::int32_t>(std::int64_t{level} * panning / 255);
}

// Moves the channel to the partner voice when its voice still sounds: the partner gets a copy
// of the voice, the old voice keeps playing at level 0 so the mixer ramps it out.
void switch_to_partner(Channel* channel) {
  Voice* old = channel->voice;
  // A silent voice is reused in place. Otherwise the copy keeps the old voice's position and
  // levels, so only the old slot ramps down.
  if (old->sample == nullptr) return;
  const std::int32_t partner = partner_voice(old->index);
  if (partner < 0) return;
  Voice& fresh = voices[static_cast<std::size_t>(partner)];
  fresh = *old;
  fresh.index = partner;
  old->volume = 0;
  old->leftLevel = old->rightLevel = 0;
  channel->voice = &fresh;
}

void start_sample(Voice* voice, Sample* sample) {
  voice->sample = sample;
  // An offset at or past the end of the loop region starts the sample from 0. The offset is read
  // before it is cleared.
  if (voice->startOffset >= sample->loopStart + sample->loopLength) voice->startOffset = 0;
  voice->position = voice->startOffset;
  voice->positionFraction = 0;
  voice->direction = PlayDirection::forward;
  voice->startOffset = 0;
  voice->currentLeftLevel = voice->currentRightLevel = 0;
  voice->rampFramesLeft = 0;
}

std::int32_t channel_level(const Channel* channel, const ModuleContext* context) {
  const float envelope_volume =
      static_cast<float>(channel->volEnvValue * (channel->volume + channel->volumeDelta));
  const float faded = envelope_volume * static_cast<float>(channel->fadeoutVolume);
  const std::int32_t global_volume = context->globalVolume.load(std::memory_order_relaxed);
  const double level =
      static_cast<double>(faded) * global_volume * static_cast<double>(kLevelScale);
  // Volume 64 x envelope 64 x fade-out 65536 x global 64 = 2^34, and 2^34 x 255 / 2^35 = 127.5,
  // which truncates to 127.
  return static_cast<std::int32_t>(std::clamp(level, -2147483648.0, 2147483647.0));
}

std::int32_t envelope_panning(const Channel* channel) {
  const std::int32_t pan = channel->panning;
  // The swing is widest at the centre: pan 128 gives room 4, so envelope 0..64 spans 0..256
  // (clamped to 255), while pan 224 gives room 1.
  const std::int64_t room = (128 - std::abs(std::int64_t{pan} - 128)) / 32;
  const std::int64_t p = pan + std::int64_t{channel->panEnvValue - 32} * room;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 0, 255));
}

std::int32_t channel_frequency(const Channel* channel, const ModuleContext* context) {
  const std::int64_t period = std::int64_t{channel->period} + channel->periodDelta;
  double f;
  if (context->flags & MODULE_LINEAR_FREQUENCIES) {
    const auto exponent = static_cast<double>(4608 - std::int64_t{channel->period} + channel->periodDelta);
    // Each 768 units is one octave. Period 4608 with no offset gives an exponent of 0, that is
    // 8363 Hz.
    f = 8363.0 * std::pow(2.0, exponent / 768);
  } else {
    // The integer division comes before the conversion, so 1712 gives 8362. update_voice clears
    // UPDATE_PITCH when period + periodDelta is 0, so this line is never reached with a zero
    // divisor.
    f = static_cast<double>(14317056 / period);
  }
  return static_cast<std::int32_t>(std::clamp(f, -2147483648.0, 2147483647.0));
}

void set_step(Voice* voice, std::int32_t frequency) {
  const auto g = static_cast<std::uint32_t>(
      std::clamp(frequency, kLowestStepFrequency, kHighestStepFrequency));
  constexpr auto rate = static_cast<std::uint32_t>(kOutputRate);
  // step is the whole number of sample frames per output frame, and stepFraction is the remainder
  // in units of 2^-32. At 8363 Hz, step is 0 and stepFraction is 8363 x 2^32 / 44100.
  voice->step = static_cast<std::int32_t>(g / rate);
  voice->stepFraction = static_cast<std::uint32_t>((std::uint64_t{g % rate} << 32) / rate);
}

}  // namespace

std::int32_t partner_voice(std::int32_t index) {
  if (index < 0 || index >= kMixedVoiceCount) return -1;
  // Slots below 32 pair with index + 32 and the others with index - 32. An index outside
  // 0..kMixedVoiceCount - 1 gives -1, which switch_to_partner takes as no partner.
  return index < 32 ? index + 32 : index - 32;
}

void update_voice(Channel* channel, Sample* sample, const ModuleContext* context) {
  if (channel->voice == nullptr) return;
  if (sample == nullptr) sample = &emptySample;
  // When the pitch update is dropped, the voice keeps its previous frequency and step.
  if (std::int64_t{channel->period} + channel->periodDelta == 0) channel->updateFlags &= ~UPDATE_PITCH;
  const std::uint8_t flags = channel->updateFlags;

  if (flags & UPDATE_TRIGGER) {
    switch_to_partner(channel);
    start_sample(channel->voice, sample);
  }
  // The voice is read again after the trigger, because switch_to_partner may have moved the
  // channel to its partner.
  Voice* voice = channel->voice;
  if (flags & UPDATE_VOLUME) {
    const std::int32_t level = channel_level(channel, context);
    voice->volume = level;
    // The levels use the voice's current panning. When UPDATE_PANNING is also set, the block below
    // recomputes them from this new volume.
    voice->leftLevel = left_part(level, voice->panning);
    voice->rightLevel = right_part(level, voice->panning);
  }
  if (flags & UPDATE_PANNING) {
    const std::int32_t p = envelope_panning(channel);
    voice->panning = p;
    voice->leftLevel = left_part(voice->volume, p);
    voice->rightLevel = right_part(voice->volume, p);
  }
  if (flags & UPDATE_PITCH) {
    voice->frequency = channel_frequency(channel, context);
    set_step(voice, voice->frequency);
  }
  if (flags & UPDATE_RESET_POSITION) {
    // This runs last, so it overrides the start offset that the trigger above applied.
    voice->positionFraction = 0;
    voice->position = 0;
    voice->startOffset = 0;
  }
}
