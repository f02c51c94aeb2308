// The song position: rows, orders, breaks, jumps, loops, delays and the wrap at the end.
#include <utility>
#include <vector>

#include "sequencer_fixture.h"

namespace {

class SongPositionTest : public SequencerTest {
 protected:
  // Four patterns of 4 rows, played in order 0 1 2 3.
  void four_orders() {
    module.patterns.clear();
    for (int p = 0; p < 4; p++) module.add_pattern(4);
    module.orders = {0, 1, 2, 3};
  }

  // (order, row) of each of the next n rows.
  std::vector<std::pair<int, int>> play_rows(int n) {
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < n; i++) {
      finish_row();
      seen.emplace_back(ctx->orderPosition, ctx->row);
    }
    return seen;
  }
};

using Positions = std::vector<std::pair<int, int>>;

TEST(TempoTest, FramesPerTickFollowTheBpm) {
  ModuleContext ctx{};
  const std::pair<int, int> cases[] = {{125, 882}, {32, 3445}, {255, 432}, {0, 110249}};
  for (auto [bpm, frames] : cases) {
    set_bpm(&ctx, bpm);
    EXPECT_EQ(ctx.framesPerTick, frames) << "bpm " << bpm;
  }
}

TEST_F(SongPositionTest, RowsAdvanceAfterSpeedTicksAndWrapToTheRestartPosition) {
  four_orders();
  module.restart = 2;
  start();
  EXPECT_EQ(play_rows(1), (Positions{{0, 0}}));
  EXPECT_EQ(ctx->tick, 0);
  EXPECT_EQ(play_rows(15).back(), std::make_pair(3, 3));
  EXPECT_EQ(play_rows(2), (Positions{{2, 0}, {2, 1}}));
}

TEST_F(SongPositionTest, BreakOnTheLastOrderGoesToOrderZero) {
  four_orders();
  module.restart = 2;
  module.set(3, 1, 0, {.effect = 0xD, .param = 0x02});
  start();
  play_rows(14);  // up to order 3 row 1, whose break then takes effect
  EXPECT_EQ(play_rows(1), (Positions{{0, 2}}));
}

TEST_F(SongPositionTest, JumpAndBreakOnOneRowInEitherChannelOrder) {
  four_orders();
  // Row 1 of order 0: channel 0 jumps to order 2 and channel 1 breaks to row 3.
  module.set(0, 1, 0, {.effect = 0xB, .param = 2});
  module.set(0, 1, 1, {.effect = 0xD, .param = 0x03});
  // Row 1 of order 2: the break comes first, the jump (to order 1) after it.
  module.set(2, 1, 0, {.effect = 0xD, .param = 0x02});
  module.set(2, 1, 1, {.effect = 0xB, .param = 1});
  start();
  EXPECT_EQ(play_rows(4), (Positions{{0, 0}, {0, 1}, {2, 3}, {3, 0}}));
  ctx->nextOrder = 2;
  ctx->nextRow = 1;
  EXPECT_EQ(play_rows(2), (Positions{{2, 1}, {1, 0}}));
}

TEST_F(SongPositionTest, JumpBeyondTheSongAndBreakAbove63GoToTheStart) {
  four_orders();
  module.set(0, 0, 0, {.effect = 0xB, .param = 9});
  module.set(1, 0, 0, {.effect = 0xD, .param = 0x70});  // row 70
  start();
  EXPECT_EQ(play_rows(2), (Positions{{0, 0}, {0, 0}}));
  ctx->nextOrder = 1;
  ctx->nextRow = 0;
  EXPECT_EQ(play_rows(2), (Positions{{1, 0}, {2, 0}}));
}

// In patterns of 128 rows a break still reaches row 63 at most: 64 and beyond start the next
// pattern at row 0, though it has those rows.
TEST_F(SongPositionTest, ABreakIntoALongPatternReachesRow63AtMost) {
  const struct {
    std::uint8_t param;  // Dxy: decimal row x * 10 + y
    int row;
  } cases[] = {{0x63, 63}, {0x64, 0}, {0x99, 0}};
  for (const auto& c : cases) {
    module.patterns.clear();
    module.add_pattern(128);
    module.add_pattern(128);
    module.orders = {0, 1};
    module.set(0, 0, 0, {.effect = 0xD, .param = c.param});
    start();
    EXPECT_EQ(play_rows(3), (Positions{{0, 0}, {1, c.row}, {1, c.row + 1}})) << "D" << std::hex << int(c.param);
    module_context_free(ctx);
    ctx = nullptr;
  }
}

TEST_F(SongPositionTest, PatternLoopRepeatsTheRowsBetweenItsMarks) {
  four_orders();
  module.set(0, 1, 0, {.effect = 0xE, .param = 0x60});
  module.set(0, 2, 0, {.effect = 0xE, .param = 0x62});
  start();
  EXPECT_EQ(play_rows(8), (Positions{{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2},
                                     {0, 3}}));
}

TEST_F(SongPositionTest, SpeedZeroMakesEveryTickARowTick) {
  four_orders();
  module.set(0, 0, 0, {.effect = 0xF, .param = 0});
  start();
  ticks(1);
  EXPECT_EQ(ctx->speed, 0);
  EXPECT_EQ(ctx->tick, 0);
  ticks(2);
  EXPECT_EQ(ctx->row, 2);
}

TEST_F(SongPositionTest, PatternDelayCountsTicksPastTheSpeed) {
  four_orders();
  // Speed 6, two channels with a delay: the last one processed (3 rows) wins. The note cut at
  // tick 9 only comes in the delayed part of the row.
  module.set(0, 0, 0, {.note = 49, .instrument = 1, .effect = 0xE, .param = 0xE1});
  module.set(0, 0, 1, {.effect = 0xE, .param = 0xE3});
  module.set(0, 1, 0, {.effect = 0xE, .param = 0xC9});
  start();
  ticks(1);
  EXPECT_EQ(ctx->patternDelayTicks, 18);
  ticks(23);
  EXPECT_EQ(ctx->row, 0);
  EXPECT_EQ(ctx->tick, 0);
  ticks(9);
  EXPECT_EQ(channel(0).volume, 64);
  ticks(1);  // tick 9 of row 1 does not exist at speed 6
  EXPECT_EQ(ctx->row, 2);
  EXPECT_EQ(channel(0).volume, 64);
}

// A break to a row the next pattern does not have plays as an empty row, then moves on.
TEST_F(SongPositionTest, BreakBeyondThePatternPlaysAnEmptyRow) {
  four_orders();
  module.set(0, 0, 0, {.effect = 0xD, .param = 0x20});
  module.set(1, 0, 0, {.note = 49, .instrument = 1});
  start();
  EXPECT_EQ(play_rows(3), (Positions{{0, 0}, {1, 20}, {2, 0}}));
  EXPECT_EQ(channel(0).voice->sample, nullptr);
}

TEST_F(SongPositionTest, BrokenPositionsInTheContextStayInsideTheSong) {
  four_orders();
  start();
  ctx->restartPosition = 300;  // outside the song: restarts at 0
  ctx->orders[1] = 200;        // a pattern the module does not have: an empty row
  EXPECT_EQ(play_rows(6), (Positions{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}}));
  ctx->nextOrder = 3;
  ctx->nextRow = 3;
  EXPECT_EQ(play_rows(2), (Positions{{3, 3}, {0, 0}}));
}

TEST_F(SongPositionTest, BreaksToTheLastRowsPlayThemAndMoveOn) {
  const struct {
    std::uint8_t param;  // Dxy: decimal row x * 10 + y of the next pattern
    Positions rows;
  } cases[] = {
      {0x03, {{0, 0}, {1, 3}, {2, 0}}},  // the last row of a 4-row pattern
      {0x02, {{0, 0}, {1, 2}, {1, 3}}},
      {0x04, {{0, 0}, {1, 4}, {2, 0}}},  // one past it: an empty row, then on
  };
  for (const auto& c : cases) {
    four_orders();
    module.set(0, 0, 0, {.effect = 0xD, .param = c.param});
    start();
    EXPECT_EQ(play_rows(3), c.rows) << "D" << std::hex << int(c.param);
    module_context_free(ctx);
    ctx = nullptr;
  }
}

TEST_F(SongPositionTest, ARestartPositionAtOrPastTheSongLengthRestartsAtZero) {
  for (const std::int16_t restart : {std::int16_t{4}, std::int16_t{5}, std::int16_t{300}}) {
    four_orders();
    start();
    ctx->restartPosition = restart;
    play_rows(16);  // the whole song
    EXPECT_EQ(play_rows(1), (Positions{{0, 0}})) << "restart " << restart;
    module_context_free(ctx);
    ctx = nullptr;
  }
}

// The panning envelope runs through the tick engine into the voice: from full left at its
// first point to full right at its last, four ticks later.
TEST_F(SongPositionTest, ThePanningEnvelopeMovesTheVoiceAcrossTheStereoField) {
  module.instruments[0].panning = XmEnvelope::of({{0, 0}, {4, 64}}, ENVELOPE_ON);
  module.set(0, 0, 0, {.note = 49, .instrument = 1});
  start();
  std::vector<std::int32_t> seen;
  for (int t = 0; t < 6; ++t) {
    ticks(1);
    seen.push_back(voice(0).panning);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 64, 128, 192, 255, 255}));
  EXPECT_EQ(voice(0).leftLevel, 0);
  EXPECT_GT(voice(0).rightLevel, 0);
}

TEST_F(SongPositionTest, AnEmptySongTicksWithoutPlaying) {
  start();
  ctx->songLength = 0;
  ticks(100);
  EXPECT_EQ(ctx->orderPosition, 0);
  EXPECT_EQ(channel(0).voice->sample, nullptr);
}

}  // namespace
