// The voice update: trigger and partner switch, levels, panning, frequency and step.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "sequencer/pitch.h"
#include "sequencer/voice_update.h"

namespace {

class VoiceUpdateTest : public ::testing::Test {
 protected:
  ModuleContext ctx{};
  Sample sample{};
  std::vector<std::int16_t> data = std::vector<std::int16_t>(1008);
  Channel ch{};

  void SetUp() override {
    for (int k = 0; k < kVoiceCount; k++) {
      voices[static_cast<std::size_t>(k)] = Voice{};
      voices[static_cast<std::size_t>(k)].index = k;
      voices[static_cast<std::size_t>(k)].step = 1;
    }
    ctx.flags = MODULE_LINEAR_FREQUENCIES;
    ctx.globalVolume = 64;
    sample.data = data.data();
    sample.length = 1000;
    sample.loopStart = 200;
    sample.loopLength = 300;
    sample.loopKind = LOOP_FORWARD;
    ch.voice = &voices[5];
    ch.volume = 64;
    ch.panning = 128;
    ch.volEnvValue = 64;
    ch.panEnvValue = 32;
    ch.fadeoutVolume = 65536;
    ch.period = 4608;
  }

  // Each call overwrites the channel's update flags, so no flag carries over from an earlier call;
  // a test that wants several parts done in one pass ORs them together.
  void update(std::uint8_t flags) {
    ch.updateFlags = flags;
    update_voice(&ch, &sample, &ctx);
  }
};

TEST_F(VoiceUpdateTest, LevelsAndStereoPlacement) {
  struct Case {
    std::int32_t envelope, volume, delta, fadeout, global, panning;
    std::int32_t level, left, right;
  };
  // In the expected levels, halving the envelope (64 to 32) or the fadeout (65536 to 32768) takes
  // 127 to 63, doubling the global volume gives 255, and a volume plus delta of 0 is silent. Left
  // and right fit level*(255-panning)/255 and level*panning/255, rounded down. For example, level
  // 63 at panning 64 gives 63*191/255 = 47 left and 63*64/255 = 15 right.
  const Case cases[] = {
      {64, 64, 0, 65536, 64, 128, 127, 63, 63},  // nominal maxima
      {64, 64, 0, 65536, 64, 0, 127, 127, 0},    // panning 0 is full left
      {64, 64, 0, 65536, 64, 255, 127, 0, 127},  // 255 full right
      {32, 64, 0, 65536, 64, 64, 63, 47, 15},
      {64, 40, -40, 65536, 64, 128, 0, 0, 0},    // tremor silence
      {64, 64, 0, 32768, 64, 128, 63, 31, 31},
      {64, 64, 0, 65536, 128, 128, 255, 127, 128},  // faded-in global volume
      {64, 255, 0, 65536, 64, 128, 508, 253, 254},  // Cxx above 64 is not limited
      {1, 1, 0, 1, 1, 128, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ch.volEnvValue = c.envelope;
    ch.volume = c.volume;
    ch.volumeDelta = c.delta;
    ch.fadeoutVolume = c.fadeout;
    ctx.globalVolume = c.global;
    ch.panning = c.panning;
    // The levels are checked after the volume-only pass, so that pass must split the new level
    // using the panning stored by the call just before it.
    update(UPDATE_PANNING);
    update(UPDATE_VOLUME);
    const Voice& v = *ch.voice;
    EXPECT_EQ(v.volume, c.level) << c.envelope << " " << c.volume << " " << c.panning;
    EXPECT_EQ(v.leftLevel, c.left) << c.panning;
    EXPECT_EQ(v.rightLevel, c.right) << c.panning;
  }
}

TEST_F(VoiceUpdateTest, PanningEnvelopeMovesWithinTheRoomLeft) {
  struct Case {
    std::int32_t panning, envelope, result;
  };
  // An envelope of 32 leaves the panning where it was (128 stays 128). The last two rows show that
  // a channel panning outside 0..255 ends clamped: -40 gives 0 and 300 gives 255.
  const Case cases[] = {{128, 32, 128}, {128, 64, 255}, {128, 0, 0},  {200, 0, 168},
                        {200, 64, 232}, {20, 0, 20},    {-40, 40, 0}, {300, 32, 255}};
  for (const Case& c : cases) {
    ch.panning = c.panning;
    ch.panEnvValue = c.envelope;
    // The first call also sets the level to 127, and the second call repeats the panning alone.
    // The left and right expectations below assume that level of 127.
    update(UPDATE_PANNING | UPDATE_VOLUME);
    update(UPDATE_PANNING);
    EXPECT_EQ(ch.voice->panning, c.result) << c.panning << " " << c.envelope;
    EXPECT_EQ(ch.voice->leftLevel, 127 * (255 - c.result) / 255);
    EXPECT_EQ(ch.voice->rightLevel, 127 * c.result / 255);
  }
}

TEST_F(VoiceUpdateTest, FrequencyAndStep) {
  struct Case {
    bool linear;
    std::int32_t period, delta;
    std::int32_t frequency, step;
    std::uint32_t fraction;
  };
  // In linear mode, a period 768 lower or a delta 768 higher doubles the frequency: 4608 gives
  // 8363 Hz and 4608-2304 gives 66904 Hz, three doublings. In Amiga mode, doubling period+delta
  // halves it: 1712 gives 8362 Hz and 3424 gives 4181 Hz. A negative period gives a negative
  // frequency but the step of the 100 Hz floor, and extreme pitches hold the step at 255.
  const Case cases[] = {
      {true, 4608, 0, 8363, 0, 814485521},
      {true, 4608, 768, 16726, 0, 1628971042},  // a larger delta raises a linear pitch
      {true, 4608 - 768 * 3, 0, 66904, 1, 2220916875},
      {false, 1712, 0, 8362, 0, 814388129},
      {false, 1712, 1712, 4181, 0, 407194064},  // and lowers an Amiga one
      {false, 200000, 0, 71, 0, 9739154},       // below 100 Hz: stepped at 100
      {false, -1712, 0, -8362, 0, 9739154},
      {true, -kPeriodLimit, 0, std::numeric_limits<std::int32_t>::max(), 255, 0},  // capped step
      {false, 1, 0, 14317056, 255, 0},
  };
  for (const Case& c : cases) {
    ctx.flags = c.linear ? MODULE_LINEAR_FREQUENCIES : 0;
    ch.period = c.period;
    ch.periodDelta = c.delta;
    update(UPDATE_PITCH);
    EXPECT_EQ(ch.voice->frequency, c.frequency) << c.period << "+" << c.delta;
    EXPECT_EQ(ch.voice->step, c.step) << c.period;
    EXPECT_EQ(ch.voice->stepFraction, c.fraction) << c.period;
  }
  // A period sum of 0 leaves the frequency as it was.
  ch.period = 100;
  ch.periodDelta = -100;
  update(UPDATE_PITCH);
  EXPECT_EQ(ch.voice->frequency, 14317056);
}

TEST_F(VoiceUpdateTest, TriggerMovesASoundingNoteToThePartnerVoice) {
  update(UPDATE_TRIGGER | UPDATE_VOLUME | UPDATE_PITCH);
  EXPECT_EQ(ch.voice, &voices[5]);  // the first note finds its voice silent
  EXPECT_EQ(voices[5].sample, &sample);
  // These fields are set by hand so that voice 5 looks like a note the mixer has been playing.
  voices[5].position = 400;
  voices[5].currentLeftLevel = 9000;
  voices[5].rampFramesLeft = 10;

  // The second trigger finds voice 5 with a sample and moves the channel to voice 37. That voice
  // starts at position 0 with no ramp and level 127, and it keeps the frequency of 8363 even
  // though UPDATE_PITCH is not set.
  update(UPDATE_TRIGGER | UPDATE_VOLUME);
  ASSERT_EQ(ch.voice, &voices[37]);
  EXPECT_EQ(voices[37].index, 37);
  EXPECT_EQ(voices[37].frequency, 8363);  // copied over
  EXPECT_EQ(voices[37].position, 0u);
  EXPECT_EQ(voices[37].currentLeftLevel, 0);
  EXPECT_EQ(voices[37].rampFramesLeft, 0);
  EXPECT_EQ(voices[37].volume, 127);
  // The old note plays on at level 0, for the mixer to ramp out.
  EXPECT_EQ(voices[5].sample, &sample);
  EXPECT_EQ(voices[5].position, 400u);
  EXPECT_EQ(voices[5].volume, 0);
  EXPECT_EQ(voices[5].leftLevel, 0);
  EXPECT_EQ(voices[5].rightLevel, 0);

  // A third trigger returns the channel to voice 5, so here the channel alternates between the two
  // voices.
  update(UPDATE_TRIGGER);
  EXPECT_EQ(ch.voice, &voices[5]);
  EXPECT_EQ(voices[5].index, 5);
}

TEST_F(VoiceUpdateTest, StartOffsetAndPositionReset) {
  // The fixture's loop ends at 200+300 = 500. Offsets below 500 start playback there, and 500 or
  // more start from 0. Each trigger resets the offset to 0 and the direction to forward.
  const std::uint32_t offsets[][2] = {{0, 0}, {256, 256}, {499, 499}, {500, 0}, {70000, 0}};
  for (auto [offset, position] : offsets) {
    // Clearing the sample on every round keeps each trigger on this same voice, as the first
    // trigger in the previous test stayed on its silent voice.
    ch.voice->sample = nullptr;
    ch.voice->startOffset = offset;
    update(UPDATE_TRIGGER);
    EXPECT_EQ(ch.voice->position, position) << offset;
    EXPECT_EQ(ch.voice->startOffset, 0u);
    EXPECT_EQ(ch.voice->direction, PlayDirection::forward);
  }
  ch.voice->position = 300;
  ch.voice->positionFraction = 77;
  // A position reset without a trigger still attaches the sample and zeroes both the whole and the
  // fractional position.
  update(UPDATE_RESET_POSITION);
  EXPECT_EQ(ch.voice->sample, &sample);
  EXPECT_EQ(ch.voice->position, 0u);
  EXPECT_EQ(ch.voice->positionFraction, 0u);
}

}  // namespace
