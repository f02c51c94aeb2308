// Envelope stepping (points, sustain, loop, end) and the envelope position of Lxx.
#include <gtest/gtest.h>

#include <vector>

#include "sequencer/envelope.h"

namespace {

Instrument with_volume_envelope(std::vector<EnvelopePoint> points, std::uint8_t type,
                                std::uint8_t sustain = 0, std::uint8_t loop_start = 0, std::uint8_t loop_end = 0) {
  Instrument in{};
  for (std::size_t i = 0; i < points.size(); i++) in.volumeEnvelope[i] = points[i];
  in.volumePointCount = static_cast<std::uint8_t>(points.size());
  in.volumeType = type;
  in.volumeSustainPoint = sustain;
  in.volumeLoopStart = loop_start;
  in.volumeLoopEnd = loop_end;
  return in;
}

// The volume envelope values of n ticks from a fresh trigger, releasing the key before tick
// key_off_at.
std::vector<std::int32_t> run(const Instrument& in, int n, int key_off_at = 1 << 30) {
  Channel ch{};
  ch.volEnvValue = 64;
  std::vector<std::int32_t> values;
  for (int t = 0; t < n; t++) {
    if (t == key_off_at) ch.keyOff = 1;
    if (!ch.volEnvDone) step_envelope(&ch, volume_envelope_state(&ch), volume_envelope_shape(&in), UPDATE_VOLUME);
    values.push_back(ch.volEnvValue);
  }
  return values;
}

using Values = std::vector<std::int32_t>;

TEST(EnvelopeTest, InterpolatesBetweenPointsAndStopsAtTheLast) {
  const Instrument in = with_volume_envelope({{0, 0}, {4, 32}, {6, 0}}, ENVELOPE_ON);
  EXPECT_EQ(run(in, 9), (Values{0, 8, 16, 24, 32, 16, 0, 0, 0}));
}

TEST(EnvelopeTest, SustainHoldsUntilKeyOff) {
  const Instrument in =
      with_volume_envelope({{0, 64}, {2, 32}, {4, 0}}, ENVELOPE_ON | ENVELOPE_SUSTAIN, 1);
  EXPECT_EQ(run(in, 8, 5), (Values{64, 48, 32, 32, 32, 32, 16, 0}));
}

TEST(EnvelopeTest, LoopRepeatsAndSustainAtTheLoopEndNeverHolds) {
  const Instrument loop =
      with_volume_envelope({{0, 0}, {2, 64}, {4, 0}, {8, 64}}, ENVELOPE_ON | ENVELOPE_LOOP, 0, 1, 2);
  // Reaching the loop end jumps back to the loop start's point and value at once.
  EXPECT_EQ(run(loop, 9), (Values{0, 32, 64, 32, 64, 32, 64, 32, 64}));
  // Sustain on the loop end: the jump to the loop start comes first, so nothing holds.
  const Instrument both = with_volume_envelope(
      {{0, 0}, {2, 64}, {4, 0}, {8, 64}}, ENVELOPE_ON | ENVELOPE_LOOP | ENVELOPE_SUSTAIN, 2, 1, 2);
  EXPECT_EQ(run(both, 9), run(loop, 9));
}

TEST(EnvelopeTest, HostileShapesStayBounded) {
  // x values that go backwards: each point is taken as soon as it is reached.
  EXPECT_EQ(run(with_volume_envelope({{0, 0}, {10, 64}, {3, 10}, {1, 20}}, ENVELOPE_ON), 14),
            (Values{0, 6, 12, 19, 25, 31, 38, 44, 51, 57, 64, 10, 20, 20}));
  // y values above 64 count as 64; a loop outside the point list is ignored.
  EXPECT_EQ(run(with_volume_envelope({{0, 60000}, {1, 64}}, ENVELOPE_ON | ENVELOPE_LOOP, 0, 9, 1),
                3),
            (Values{64, 64, 64}));
  // More points than a file can hold: the list ends at the twelfth.
  std::vector<EnvelopePoint> many;
  for (std::uint16_t i = 0; i < 20; i++) many.push_back({i, static_cast<std::uint16_t>(i)});
  Instrument in = with_volume_envelope(many, ENVELOPE_ON);
  in.volumePointCount = 200;
  EXPECT_EQ(run(in, 14).back(), 11);
}

TEST(EnvelopePositionTest, MovesTheVolumeEnvelope) {
  const Instrument in = with_volume_envelope({{0, 0}, {4, 32}, {8, 64}}, ENVELOPE_ON);
  struct Case {
    int tick;
    std::int32_t value, point, done;
  };
  const Case cases[] = {{0, 0, 1, 0}, {2, 16, 1, 0}, {6, 48, 2, 0}, {8, 64, 2, 0}, {9, 64, 2, 1}};
  for (const Case& c : cases) {
    Channel ch{};
    set_volume_envelope_position(&ch, &in, c.tick);
    EXPECT_EQ(ch.volEnvValue, c.value) << c.tick;
    EXPECT_EQ(ch.volEnvPoint, c.point) << c.tick;
    EXPECT_EQ(ch.volEnvDone, c.done) << c.tick;
  }
  // The envelope then runs on from there.
  Channel ch{};
  set_volume_envelope_position(&ch, &in, 6);
  step_envelope(&ch, volume_envelope_state(&ch), volume_envelope_shape(&in), UPDATE_VOLUME);
  EXPECT_EQ(ch.volEnvValue, 56);
}

TEST(EnvelopePositionTest, NeedsTheEnvelopeOn) {
  const Instrument in = with_volume_envelope({{0, 0}, {4, 32}}, 0);
  Channel ch{};
  ch.volEnvValue = 64;
  set_volume_envelope_position(&ch, &in, 2);
  EXPECT_EQ(ch.volEnvValue, 64);
}

}  // namespace
