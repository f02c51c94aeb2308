// The mixer: the voice loop (exact playback, loops, reflections, ramps, stops and the hazards of
// hostile positions and steps), the 16-bit conversion, and the block level (ticks inside blocks,
// elapsed time, block infos, the post-mix hook, the published block).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "audio/internal.h"
#include "audio/mixer.h"
#include "module/hooks.h"
#include "reference_mixer.h"

namespace {

// A sample whose data the test owns: length frames of the given values plus the 8 guard
// entries, with the loop guard written as the loader writes it.
struct TestSample {
  std::vector<std::int16_t> data;
  Sample sample{};

  TestSample(std::vector<std::int16_t> frames, std::uint8_t kind = LOOP_NONE, std::uint32_t loop_start = 0,
             std::uint32_t loop_length = 0) {
    const auto length = static_cast<std::uint32_t>(frames.size());
    data = std::move(frames);
    data.resize(length + kSampleGuardFrames, 0);
    if (kind == LOOP_NONE) loop_start = 0, loop_length = length;
    sample = {data.data(), length, loop_start, loop_length, 64, 0, 128, 16, kind, 0};
    const std::uint32_t end = loop_start + loop_length;
    if (kind == LOOP_FORWARD) data[end] = data[loop_start];
    if (kind == LOOP_PING_PONG) data[end] = data[end - 1];
  }
};

std::vector<std::int16_t> counting(std::size_t n, int first = 1, int stride = 1) {
  std::vector<std::int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(first + stride * static_cast<int>(i));
  return v;
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Voice& v : voices) v = Voice{};
    out.assign(2 * 4096, 0.0f);
  }

  // Voice 0 on the sample, at a steady level (no ramp), with a 32.32 step.
  Voice& play(Sample& sample, std::int32_t left, std::int32_t right, std::uint32_t step, std::uint32_t step_fraction = 0,
              std::uint32_t position = 0) {
    Voice& v = voices[0];
    v.sample = &sample;
    v.direction = PlayDirection::forward;
    v.step = static_cast<std::int32_t>(step);
    v.stepFraction = step_fraction;
    v.position = position;
    v.leftLevel = v.lastLeftLevel = left;
    v.rightLevel = v.lastRightLevel = right;
    v.currentLeftLevel = left * 256;
    v.currentRightLevel = right * 256;
    return v;
  }

  float left(int frame) const { return out[static_cast<std::size_t>(2 * frame)]; }
  float right(int frame) const { return out[static_cast<std::size_t>(2 * frame + 1)]; }

  std::vector<float> out;
};

// >>the voice loop

TEST_F(MixerTest, AVoiceOnTheEmptySampleMixesNothingAndStops) {
  voices[5].sample = &emptySample;
  voices[5].leftLevel = voices[5].rightLevel = 255;
  mix_voices(out.data(), 100);
  EXPECT_EQ(voices[5].sample, nullptr);
  for (float value : out) ASSERT_EQ(value, 0.0f);
}

TEST_F(MixerTest, ASampleWithoutLoopPlaysExactlyItsFramesAtFullLevelThenStops) {
  TestSample s(counting(300, -150));
  play(s.sample, 255, 255, 1);
  mix_voices(out.data(), 1000);
  for (int f = 0; f < 300; ++f) {
    ASSERT_EQ(left(f), static_cast<float>(-150 + f)) << f;
    ASSERT_EQ(right(f), static_cast<float>(-150 + f)) << f;
  }
  for (int f = 300; f < 1000; ++f) ASSERT_EQ(left(f), 0.0f) << f;
  EXPECT_EQ(voices[0].sample, nullptr);
  EXPECT_EQ(voices[0].position, 0u);
}

TEST_F(MixerTest, InterpolationAndLevelsAboveFullScaleTheSample) {
  TestSample s({0, 1000, 3000, 3000});
  play(s.sample, 510, 0, 0, 0x80000000u);  // half a frame a frame; level 510 is twice full gain
  mix_voices(out.data(), 5);
  const float expected[] = {0, 1000, 2000, 4000, 6000};  // 0, 500, 1000, 2000, 3000 doubled
  for (int f = 0; f < 5; ++f) EXPECT_NEAR(left(f), expected[f], 0.01) << f;
  EXPECT_EQ(right(0), 0.0f);
}

TEST_F(MixerTest, AForwardLoopWrapsBySeveralLengthsInOneStep) {
  // Frames 0..9, loop 4..6 (3 frames); 7 frames a frame: each step goes round twice and more.
  TestSample s(counting(10, 0), LOOP_FORWARD, 4, 3);
  play(s.sample, 255, 255, 7);
  mix_voices(out.data(), 6);
  // Positions 0, 7 -> 4 + (3 mod 3) = 4, 11 -> 5, 12 -> 6, 13 -> 4, ...
  const float expected[] = {0, 4, 5, 6, 4, 5};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(left(f), expected[f]) << f;
  EXPECT_EQ(voices[0].position, 6u);
  EXPECT_EQ(voices[0].sample, &s.sample);
}

TEST_F(MixerTest, APingPongLoopReflectsAtBothEnds) {
  TestSample s(counting(8, 0, 10), LOOP_PING_PONG, 2, 4);  // loop frames 2..5
  play(s.sample, 255, 255, 1);
  mix_voices(out.data(), 14);
  // Forwards 0..5; at 6 reflected to 2 x 6 - 6 - 2^-32 = 5.99.. (frame 5 and the guard, a copy
  // of it), then back a frame at a time: 4.99.., 3.99.., 2.99..; 1.99.. reflects at the start to
  // 2.00.. and the voice goes up again, to reflect once more at 6.
  const float expected[] = {0, 10, 20, 30, 40, 50, 50, 50, 40, 30, 20, 30, 40, 50};
  for (int f = 0; f < 14; ++f) EXPECT_NEAR(left(f), expected[f], 0.01) << f;
  EXPECT_EQ(voices[0].direction, PlayDirection::backward);
  EXPECT_EQ(voices[0].position, 5u);
}

// Hostile or unlucky voices: the loop ends in few passes and never reads outside the data
// (ASan watches the reads; the sample's vector holds exactly length + 8 entries).
TEST_F(MixerTest, HostilePositionsAndStepsStayInsideTheSample) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::uint32_t length, loopStart, loopLength;
    std::uint32_t position, fraction;
    std::int32_t direction;
    std::uint32_t step, stepFraction;
    bool stops;
  };
  const Case cases[] = {
      {"forward loop, step far past the end", LOOP_FORWARD, 1000, 0, 1, 0, 0, 1, 255, 0xFFFFFFFF, false},
      {"ping-pong loop from 0, large overshoot", LOOP_PING_PONG, 1000, 0, 3, 2, 0, 1, 250, 0x12345678, false},
      {"ping-pong just short of the end", LOOP_PING_PONG, 100, 10, 50, 59, 0xFFFFFF00, 1, 0, 0x100, false},
      {"ping-pong backwards at its start", LOOP_PING_PONG, 100, 0, 50, 0, 0, 2, 1, 0, false},
      {"step too large for 8.24", LOOP_FORWARD, 100, 0, 100, 0, 0, 1, 70000, 0, false},
      {"negative step", LOOP_FORWARD, 100, 0, 100, 0, 0, 1, 0x80000000u, 0, false},
      {"position past the sample", LOOP_FORWARD, 100, 0, 50, 5000, 0, 1, 1, 0, true},
      {"position past the sample, no loop", LOOP_NONE, 100, 0, 0, 100, 1, 1, 1, 0, true},
      {"backwards on a forward loop", LOOP_FORWARD, 100, 10, 20, 5, 0, 2, 1, 0, false},
      {"direction neither 1 nor 2", LOOP_FORWARD, 100, 0, 100, 0, 0, 7, 1, 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    TestSample s(std::vector<std::int16_t>(c.length, 100), c.kind, c.loopStart, c.loopLength);
    Voice& v = play(s.sample, 255, 255, c.step, c.stepFraction, c.position);
    v.positionFraction = c.fraction;
    v.direction = static_cast<PlayDirection>(c.direction);
    mix_voices(out.data(), 4096);
    if (c.stops) {
      EXPECT_EQ(v.sample, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(v.sample, nullptr) << c.what;
    EXPECT_LT(v.position, c.length) << c.what;
    if (c.kind != LOOP_NONE) {
      EXPECT_GE(v.position, s.sample.loopStart) << c.what;
      EXPECT_LT(v.position, s.sample.loopStart + s.sample.loopLength) << c.what;
    }
    for (float value : out) ASSERT_TRUE(value >= 0.0f && value <= 100.5f) << c.what;
  }
}

TEST_F(MixerTest, ALevelChangeRampsOver128FramesAndAChangeDuringARampStartsAnew) {
  TestSample s(std::vector<std::int16_t>(2000, 10000), LOOP_FORWARD, 0, 2000);
  Voice& v = play(s.sample, 0, 0, 1);
  v.leftLevel = 255;  // from 0 to full
  mix_voices(out.data(), 200);
  EXPECT_EQ(left(0), 0.0f);
  EXPECT_NEAR(left(64), 5000.0f, 1.0f);
  EXPECT_NEAR(left(127), 10000.0f * 127 / 128, 1.0f);
  EXPECT_NEAR(left(128), 10000.0f, 0.01f);
  EXPECT_EQ(v.rampFramesLeft, 0);
  EXPECT_EQ(v.currentLeftLevel, 255 * 256);
  for (int f = 0; f < 200; ++f) ASSERT_EQ(right(f), 0.0f);

  // Down to 0, then back up after 64 frames, from half-way: a new ramp of 128 frames from the
  // level reached (127, rounded down), so its steps overshoot a little and the end snaps to 255.
  SetUp();
  Voice& w = play(s.sample, 255, 255, 1);
  w.leftLevel = 0;
  mix_voices(out.data(), 64);
  EXPECT_NEAR(w.currentLeftLevel, 128 * 255, 2);
  EXPECT_EQ(w.rampFramesLeft, 64);
  w.leftLevel = 255;
  mix_voices(out.data() + 128, 200);
  EXPECT_NEAR(left(64), 5000.0f, 1.0f);
  EXPECT_NEAR(left(64 + 64), 10000.0f * (0.5f + 64 * 128.0f / 255 / 128), 1.0f);
  EXPECT_NEAR(left(64 + 127), 10000.0f * (0.5f + 127 * 128.0f / 255 / 128), 1.0f);
  EXPECT_NEAR(left(64 + 128), 10000.0f, 0.01f);
}

// The patterned frames the comparisons with the plain mixer play: every value differs from
// its neighbours, so that a position off by any fraction shows.
std::vector<std::int16_t> patterned(std::size_t n) {
  std::vector<std::int16_t> frames(n);
  for (std::size_t i = 0; i < n; ++i) frames[i] = static_cast<std::int16_t>((i * 7919) % 20000 - 10000);
  return frames;
}

// Voices of every loop kind, at steps below and above one frame, against the plain mixer: the
// same sound and the same position after every block (forward loops longer than the step are
// gone round inside a pass, the others end their passes at the loop's ends).
TEST_F(MixerTest, TheFastLoopsMixAsAFrameByFrameMixerDoes) {
  struct Case {
    std::uint8_t kind;
    std::uint32_t loopStart, loopLength;
    std::uint64_t step;  // 32.32
  };
  const Case cases[] = {
      {LOOP_FORWARD, 100, 57, 0x1'3A5C1F33},   {LOOP_FORWARD, 0, 1000, 0x0'8F00F00D},
      {LOOP_FORWARD, 700, 13, 0x2'00000001},   {LOOP_NONE, 0, 0, 0x1'7FFFFFFF},
      {LOOP_PING_PONG, 300, 91, 0x0'C0000003}, {LOOP_PING_PONG, 0, 40, 0x3'12345677},
      {LOOP_PING_PONG, 500, 2, 0x4'80000001},  // a step longer than the loop: reflected twice
  };
  for (const Case& c : cases) {
    SetUp();
    TestSample s(patterned(1000), c.kind, c.loopStart, c.loopLength);
    Voice& v = play(s.sample, 255, 255, static_cast<std::uint32_t>(c.step >> 32), static_cast<std::uint32_t>(c.step), 5);
    Voice expected = v;
    std::vector<float> plain(2 * 3000, 0.0f);
    reference::mix_voice(expected, plain, 3000);
    mix_voices(out.data(), 3000);
    for (int f = 0; f < 3000; ++f) {
      ASSERT_NEAR(left(f), plain[static_cast<std::size_t>(2 * f)], 0.05f) << "kind " << int(c.kind) << " frame " << f;
    }
    EXPECT_EQ(v.sample, expected.sample) << "kind " << int(c.kind);
    EXPECT_EQ(v.position, expected.position) << "kind " << int(c.kind);
    EXPECT_EQ(v.positionFraction, expected.positionFraction) << "kind " << int(c.kind);
    EXPECT_EQ(v.direction, expected.direction) << "kind " << int(c.kind);
  }
}

// A voice panned hard left moves across the stereo field, and again while the first ramp runs,
// and once more: each side ramps from its own level (left down from 255, right up from 0, then
// each from where it got to). Left and right are held apart against the plain mixer.
TEST_F(MixerTest, EachSideRampsFromItsOwnLevel) {
  TestSample s(patterned(1000), LOOP_FORWARD, 100, 900);
  Voice& v = play(s.sample, 255, 0, 0, 0xB0000000u);
  Voice expected = v;
  const struct {
    std::int32_t left, right;
    int frames;
  } moves[] = {{40, 200, 60}, {200, 10, 300}, {0, 255, 90}, {0, 255, 100}};
  for (const auto& m : moves) {
    v.leftLevel = expected.leftLevel = m.left;
    v.rightLevel = expected.rightLevel = m.right;
    std::fill(out.begin(), out.end(), 0.0f);
    std::vector<float> plain(2 * static_cast<std::size_t>(m.frames), 0.0f);
    mix_voices(out.data(), m.frames);
    reference::mix_voice(expected, plain, m.frames);
    for (int f = 0; f < m.frames; ++f) {
      ASSERT_NEAR(left(f), plain[static_cast<std::size_t>(2 * f)], 0.05f) << "left, frame " << f << " of " << m.left << "/" << m.right;
      ASSERT_NEAR(right(f), plain[static_cast<std::size_t>(2 * f + 1)], 0.05f) << "right, frame " << f << " of " << m.left << "/" << m.right;
    }
  }
  EXPECT_EQ(v.rampFramesLeft, 0);
  EXPECT_EQ(v.currentLeftLevel, 0);
  EXPECT_EQ(v.currentRightLevel, 255 * 256);
}

// >>conversion

// Both conversions, the interleaved one (convert_block) and the planar one the mixer uses
// (convert_sums), on every frame: each value rounded to the nearest integer (ties to even) and
// clipped, a NaN as the lowest value; the left sample in the low half of the word, nothing
// written past the last frame.
TEST(Conversion, BothFormsRoundClipAndPackLeftLow) {
  const struct {
    float value;
    std::int16_t sample;
  } values[] = {{40000.0f, 32767}, {-40000.4f, -32768}, {2.5f, 2},         {-2.5f, -2},
                {3.5f, 4},         {0.49f, 0},          {-1.5f, -2},       {-32768.6f, -32768},
                {32767.4f, 32767}, {std::nanf(""), -32768},  {-1000.5f, -1000}};
  constexpr std::size_t n = std::size(values);
  // Frame i: value i on the left, value i + 3 (round the table) on the right.
  const auto right_of = [](std::size_t i) { return (i + 3) % n; };
  std::vector<float> interleaved, left, right;
  for (std::size_t i = 0; i < n; ++i) {
    left.push_back(values[i].value);
    right.push_back(values[right_of(i)].value);
    interleaved.insert(interleaved.end(), {left.back(), right.back()});
  }
  std::vector<std::uint32_t> from_block(n + 1, 0xDEADBEEF), from_sums(n + 1, 0xDEADBEEF);
  convert_block(from_block.data(), interleaved.data(), static_cast<std::int32_t>(n));
  convert_sums(from_sums.data(), left.data(), right.data(), static_cast<std::int32_t>(n));
  std::vector<std::uint32_t> words(n + 1, 0xDEADBEEF);
  for (std::size_t i = 0; i < n; ++i) {
    words[i] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(values[right_of(i)].sample)) << 16 |
               static_cast<std::uint16_t>(values[i].sample);
  }
  EXPECT_EQ(from_block, words);
  EXPECT_EQ(from_sums, words);

  convert_block(from_block.data(), interleaved.data(), 0);  // nothing for 0 frames or null pointers
  convert_block(nullptr, interleaved.data(), 4);
  convert_block(from_block.data(), nullptr, 4);
  EXPECT_EQ(from_block, words);
}

// >>the block level

// Restarts voice 0 on a sample that counts 1, 2, 3, ... so that the output shows where every
// tick fell: a 1 in the output is a tick's first frame.
Sample* counting_sample = nullptr;
void restart_tick(ModuleContext* context) {
  Voice& v = voices[0];
  v = Voice{};
  v.sample = counting_sample;
  v.direction = PlayDirection::forward;
  v.step = 1;
  v.leftLevel = v.lastLeftLevel = v.rightLevel = v.lastRightLevel = 255;
  v.currentLeftLevel = v.currentRightLevel = 255 * 256;
  context->framesPerTick = 882;
}

TEST_F(MixerTest, TicksFallOnTheFirstFrameOfTheirPeriodAcrossBlocks) {
  TestSample s(counting(4000));
  counting_sample = &s.sample;
  ModuleContext context{};
  context.tickFunction = restart_tick;
  mixer_open();
  std::vector<std::uint32_t> mixed;
  for (int b = 0; b < 3; ++b) {
    const std::int32_t block = mixer_block_index();
    mix_block(&context);
    const auto ring = mixer_ring();
    mixed.insert(mixed.end(), ring.begin() + block * kBlockFrames, ring.begin() + (block + 1) * kBlockFrames);
    const BlockInfo info = mixer_block_info(block);
    EXPECT_EQ(info.elapsedMs, context.elapsedMs);
  }
  std::vector<std::size_t> ticks;
  for (std::size_t f = 0; f < mixed.size(); ++f)
    if ((mixed[f] & 0xFFFF) == 1) ticks.push_back(f);
  // Frame 0, frame 882 of the first block, frame 880 of the second, frame 878 of the third.
  EXPECT_EQ(ticks, (std::vector<std::size_t>{0, 882, 884 + 880, 2 * 884 + 878}));
  EXPECT_EQ(context.framesLeftInTick, 882 - 6);
  // Each stretch counts on its own: 882, 880 and 878 frames count 19 ms each (1 / 44100 rounded
  // to single precision), the few frames after them 0.
  EXPECT_EQ(context.elapsedMs, 3 * 19);
  mixer_close();
}

std::vector<std::int16_t> post_mixed;
void record_post_mix(std::int16_t* samples, std::int32_t count) { post_mixed.assign(samples, samples + count); }

TEST_F(MixerTest, EachBlockGoesToThePostMixHookAndIsPublishedWithItsPosition) {
  TestSample s(counting(5000, -2000));
  play(s.sample, 255, 128, 1);
  ModuleContext context{};
  context.framesLeftInTick = 1 << 20;  // no tick in these blocks
  context.orderPosition = 0x1234;
  context.row = 0x105;
  player_set_hooks({[](void* d) { return d; }, [](void*) {}, [](void*, std::int32_t, void*) {},
                    [](void* h, std::int32_t, std::int32_t) { return h; }, [](void*) { return std::int32_t{0}; },
                    record_post_mix, nullptr, nullptr});
  mixer_open();
  std::array<std::int16_t, 2 * kBlockFrames> scope{};
  mix_block(&context);
  ASSERT_EQ(post_mixed.size(), 2u * kBlockFrames);
  EXPECT_EQ(post_mixed[0], -2000);
  EXPECT_EQ(post_mixed[1], -1004);  // -2000 x 128 / 255, rounded
  EXPECT_EQ(mixer_copy_last_block(scope), 2u * kBlockFrames);
  EXPECT_TRUE(std::equal(scope.begin(), scope.end(), post_mixed.begin()));
  const BlockInfo info = mixer_block_info(0);
  EXPECT_EQ(info.orderPosition, 0x34);
  EXPECT_EQ(info.row, 0x05);
  EXPECT_EQ(mixer_block_index(), 1);
  for (int b = 1; b < kRingBlocks; ++b) mix_block(&context);
  EXPECT_EQ(mixer_block_index(), 0) << "the index comes round after the last block";
  mixer_close();
  mix_block(&context);  // closed: nothing
  EXPECT_EQ(mixer_block_index(), 0);
  EXPECT_EQ(mixer_copy_last_block(scope), 2u * kBlockFrames) << "the last block stays readable";
  player_set_hooks({});
}

}  // namespace
