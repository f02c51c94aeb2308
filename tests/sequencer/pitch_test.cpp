// Periods in both modes, and the vibrato, tremolo and auto-vibrato waveforms.
#include <gtest/gtest.h>

#include "sequencer/pitch.h"

namespace {

// The linear cases fit 7680 - 64 x note - finetune / 2, with the division truncated: -128 gives
// 4672, 127 gives 4545 and -3 gives 4609. Note 132 goes below zero, to -768. Amiga periods halve
// per octave: 27392, 13696, then 1712 at note 48.
TEST(PeriodTest, LinearAndAmigaPeriods) {
  struct Case {
    int note, finetune, linear, amiga;
  };
  const Case cases[] = {
      {48, 0, 4608, 1712},   {49, 0, 4544, 1615},    {0, 0, 7680, 27392},
      {12, 0, 6912, 13696},  {95, 0, 1600, 113},     {96, 0, 1536, 107},
      {132, 0, -768, 13},    {48, -128, 4672, 1813}, {48, 127, 4545, 1616},
      {48, -3, 4609, 1714},  {0, -128, 7744, 28930},  // note 0 slides up, not down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linear_period(c.note, c.finetune), c.linear) << c.note << "/" << c.finetune;
    EXPECT_EQ(amiga_period(c.note, c.finetune), c.amiga) << c.note << "/" << c.finetune;
  }
}

// The delta is 4 x ((wave x depth) >> 7), made negative on the positive half of the phase and
// positive on the negative half. For example, position 16 gives -116 and position -16 gives 116.
TEST(VibratoTest, WaveformsGiveThePeriodDelta) {
  struct Case {
    std::uint8_t waveControl;
    std::int8_t position;
    std::uint8_t depth;
    std::int32_t delta;
  };
  const Case cases[] = {
      {0, 16, 15, -116},  // sine peak, full depth: 4 x ((255 x 15) >> 7)
      {0, -16, 15, 116},  {0, 0, 15, 0},    {0, -32, 15, 0},  {0, 8, 8, -44},
      {1, 4, 8, -8},      // ramp: 8 x 4 = 32
      {1, -4, 8, 4},      // 255 - 8 x (-4 & 31) = 31
      {2, 3, 8, -60},     // square
      {3, -3, 8, 60},     // waveform 3 is a square for the vibrato
  };
  for (const Case& c : cases) {
    Channel ch{};
    ch.waveControl = c.waveControl;
    ch.vibratoPosition = c.position;
    ch.vibratoDepth = c.depth;
    apply_vibrato(&ch);
    EXPECT_EQ(ch.periodDelta, c.delta) << int{c.waveControl} << " at " << int{c.position};
    EXPECT_EQ(ch.vibratoPosition, c.position);  // the callers advance it
    EXPECT_TRUE(ch.updateFlags & UPDATE_PITCH);
  }
}

// Each advance adds the speed and wraps by 64 above 31, so 30 + 15 = 45 becomes -19.
TEST(VibratoTest, PhaseWrapsWithinMinus32To31) {
  Channel ch{};
  ch.vibratoSpeed = 15;
  const std::int8_t expected[] = {15, 30, -19, -4, 11, 26, -23};
  for (std::int8_t p : expected) {
    vibrato_advance(&ch);
    EXPECT_EQ(ch.vibratoPosition, p);
  }
}

// The offset is (wave x depth) >> 6, then held so that volume plus offset stays within 0..64. At
// volume 50 the square's 31 becomes 14; on the negative half at volume 10 it becomes -10.
TEST(TremoloTest, OffsetStaysWithinTheVolumeRange) {
  struct Case {
    std::uint8_t waveControl;
    std::int8_t position;
    std::int32_t volume;
    std::int32_t delta;
  };
  const Case cases[] = {
      {0x20, 5, 10, 31},   // square: (255 x 8) >> 6
      {0x20, 5, 50, 14},   // capped at 64
      {0x20, -5, 10, -10}, // floored at 0
      {0x30, 16, 10, 31},  // waveform 3 is a sine for the tremolo
      {0x10, 4, 10, 4},    // ramp
  };
  for (const Case& c : cases) {
    Channel ch{};
    ch.waveControl = c.waveControl;
    ch.tremoloPosition = c.position;
    ch.tremoloDepth = 8;
    ch.tremoloSpeed = 30;
    ch.volume = c.volume;
    apply_tremolo(&ch);
    EXPECT_EQ(ch.volumeDelta, c.delta) << int{c.waveControl} << " at " << int{c.position};
    // Unlike apply_vibrato, apply_tremolo advances its own phase by the speed, here 30, wrapping
    // above 31 by 64.
    EXPECT_EQ(ch.tremoloPosition, c.position + 30 > 31 ? c.position + 30 - 64 : c.position + 30);
  }
}

// The first call uses a sweep count of 0. The count then rises by one per call, so the delta grows
// 2 a call (depth 8 over sweep 4) until the count stops at 4. The position meanwhile advances by
// the rate of 1 on each of the six calls.
TEST(AutoVibratoTest, SweepRampsTheDepthIn) {
  Instrument in{};
  in.vibratoType = 1;  // square: +64 for the first half
  in.vibratoDepth = 8;
  in.vibratoSweep = 4;
  in.vibratoRate = 1;
  Channel ch{};
  const std::int32_t expected[] = {0, 2, 4, 6, 8, 8};
  for (std::int32_t delta : expected) {
    ch.periodDelta = 0;
    apply_auto_vibrato(&ch, &in);
    EXPECT_EQ(ch.periodDelta, delta);
  }
  EXPECT_EQ(ch.autoVibratoSweep, 4);
  EXPECT_EQ(ch.autoVibratoPosition, 6);
}

// At depth 64 with no sweep the delta is the wave value itself; for example, type 1 at 200, in the
// second half, gives -64. The position advances by the rate modulo 256, and type 7 at 9 gives no
// delta.
TEST(AutoVibratoTest, WaveformsAndPhaseWrap) {
  struct Case {
    std::uint8_t type;
    std::int32_t position;
    std::int32_t delta;  // at depth 64, no sweep: the wave value itself
  };
  const Case cases[] = {{0, 64, 63}, {0, 192, -63}, {0, 0, 0},    {1, 200, -64}, {2, 0, 0},
                        {2, 1, -1},  {2, 255, 0},   {3, 1, 0},    {3, 255, -1},  {7, 9, 0}};
  for (const Case& c : cases) {
    Instrument in{};
    in.vibratoType = c.type;
    in.vibratoDepth = 64;
    in.vibratoRate = 200;
    Channel ch{};
    ch.autoVibratoPosition = c.position;
    apply_auto_vibrato(&ch, &in);
    EXPECT_EQ(ch.periodDelta, c.delta) << int{c.type} << " at " << c.position;
    EXPECT_EQ(ch.autoVibratoPosition, (c.position + 200) % 256);
    EXPECT_TRUE(ch.updateFlags & UPDATE_PITCH);
  }
}

}  // namespace
