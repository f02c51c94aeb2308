// The volume column and the effect commands: row tick, other ticks, memories and limits.
// Each case plays a few cells on channel 0 of the basic module (speed 6) and reads one value
// after a number of ticks. Note 49 with instrument 1 is period 4608 (linear), volume 64.
#include <functional>
#include <string>
#include <vector>

#include "sequencer/pitch.h"
#include "sequencer_fixture.h"

namespace {

// One cell to place at a row of pattern 0 on channel 0; play() writes each one through set()
// before loading.
struct Step {
  int row;
  XmCell cell;
};

using Probe = std::function<std::int32_t(const Channel&, const ModuleContext&)>;

// A named scenario for run_cases: the cells to place, how many ticks to run after start(), and
// what the shared probe must then return. With speed 6, ticks 1 to 6 play row 0 and ticks 7 to 12
// play row 1, so 7 ends on row 1's row tick.
struct EffectCase {
  std::string name;
  std::vector<Step> steps;  // cells of channel 0
  int ticks;
  std::int32_t expected;
};

// Every probe takes both the channel and the context so that all of them fit the one Probe
// signature and a case can read any field.
const Probe kVolume = [](const Channel& c, const ModuleContext&) { return c.volume; };
const Probe kPeriod = [](const Channel& c, const ModuleContext&) { return c.period; };
const Probe kPeriodDelta = [](const Channel& c, const ModuleContext&) { return c.periodDelta; };
const Probe kPanning = [](const Channel& c, const ModuleContext&) { return c.panning; };
const Probe kVolumeDelta = [](const Channel& c, const ModuleContext&) { return c.volumeDelta; };
// These two dereference the channel's voice, so they rely on channel 0 having a voice once the
// module has started.
const Probe kPosition = [](const Channel& c, const ModuleContext&) { return static_cast<std::int32_t>(c.voice->position); };
const Probe kLevel = [](const Channel& c, const ModuleContext&) { return c.voice->volume; };
const Probe kGlobal = [](const Channel&, const ModuleContext& m) {
  return m.globalVolume.load();
};

// A triggering cell, note 49 with instrument 1; a zero volume column leaves the instrument's
// volume of 64, as the cases that pass 0 show.
constexpr XmCell note(std::uint8_t volume = 0, std::uint8_t effect = 0, std::uint8_t param = 0) {
  return {.note = 49, .instrument = 1, .volume = volume, .effect = effect, .param = param};
}
// No note and no instrument, so only the effect or the volume column acts on whatever is already
// playing.
constexpr XmCell fx(std::uint8_t effect, std::uint8_t param, std::uint8_t volume = 0) {
  return {.volume = volume, .effect = effect, .param = param};
}

class EffectTest : public SequencerTest {
 protected:
  // Each case runs on a fresh module through play(), and its name is streamed into any failure.
  // The default flag gives linear periods; pass 0 for Amiga periods.
  void run_cases(const std::vector<EffectCase>& cases, const Probe& probe, std::uint16_t flags = MODULE_LINEAR_FREQUENCIES) {
    for (const EffectCase& c : cases) EXPECT_EQ(play(c.steps, c.ticks, probe, flags), c.expected) << c.name;
  }

  // Plays the cells on channel 0 of a fresh basic module for the given ticks; the probe's value.
  std::int32_t play(const std::vector<Step>& steps, int tick_count, const Probe& probe,
                    std::uint16_t flags = MODULE_LINEAR_FREQUENCIES) {
    // Rebuilding the module drops the cells of the previous case, so cases cannot leak into one
    // another.
    module = basic_module();
    module.flags = flags;
    for (const Step& s : steps) set(s.row, 0, s.cell);
    start();
    ticks(tick_count);
    // The value is read before the context is freed, because kGlobal reads *ctx.
    const std::int32_t value = probe(channel(0), *ctx);
    // Freeing and nulling ctx lets the next case call start() again and keeps TearDown from
    // freeing the same context a second time.
    module_context_free(ctx);
    ctx = nullptr;
    return value;
  }
};

// Column values 0x10 to 0x50 set the volume to the value minus 0x10, so 0x30 gives 32. With 0x62
// on row 1, 12 ticks take 2 off on each of row 1's six ticks: 64 - 12 = 52. With 0x7F, 8 ticks
// cover row 1's ticks 0 and 1: 32 + 30 = 62. 8y and 9y change the volume only once, on the row
// tick.
TEST_F(EffectTest, VolumeColumn) {
  run_cases({
      {"set volume", {{0, note(0x30)}}, 1, 32},
      {"0x50 is 64", {{0, note(0x50)}}, 1, 64},
      {"0x51..0x5F do nothing", {{0, note(0x5A)}}, 1, 64},
      {"6y slides on the row tick and every other tick", {{0, note()}, {1, fx(0, 0, 0x62)}}, 12, 52},
      {"7y likewise, at most 64", {{0, note(0x30)}, {1, fx(0, 0, 0x7F)}}, 8, 62},
      {"8y only on the row tick", {{0, note()}, {1, fx(0, 0, 0x82)}}, 12, 62},
      {"9y only on the row tick", {{0, note(0x30)}, {1, fx(0, 0, 0x92)}}, 12, 34},
      {"8y stops at 0", {{0, note(0x12)}, {1, fx(0, 0, 0x8F)}}, 7, 0},
  }, kVolume);
  // Cy sets panning to y times 16, so C4 gives 64. Dy and Ey move it 5 on each of row 1's six
  // ticks, giving 0 - 30 and 250 + 30, past 0..255 on the channel.
  run_cases({
      {"Cy sets panning", {{0, note(0xC4)}}, 1, 64},
      {"Dy slides left without a limit", {{0, note(0, 8, 0)}, {1, fx(0, 0, 0xD5)}}, 12, -30},
      {"Ey slides right without a limit", {{0, note(0, 8, 250)}, {1, fx(0, 0, 0xE5)}}, 12, 280},
  }, kPanning);
  // Row 0's A8 sets the speed and row 1's BF the depth; -116 equals the full-depth sine peak in
  // VibratoTest.
  run_cases({
      {"By vibrates on the other ticks", {{0, note(0xA8)}, {1, fx(0, 0, 0xBF)}}, 10, -116},
  }, kPeriodDelta);
}

// Axy slides on ticks 1 to 5 of the row: 32 - 5 x 2 = 22, or with 0x21 the up nibble gives 32 + 10
// = 42. For Rxy, x picks the volume change and y the interval. R61 retriggers on ticks 1 to 5,
// each time taking two thirds: 32, 21, 14, 9, 6, 4. RF2 doubles on ticks 2 and 4, and the cap
// holds it at 64. RE1 over 3 ticks goes 4, 6, 9.
TEST_F(EffectTest, VolumeEffects) {
  run_cases({
      {"Axy slides down on the other ticks", {{0, note(0x30, 0xA, 0x02)}}, 6, 22},
      {"the high nibble wins", {{0, note(0x30, 0xA, 0x21)}}, 6, 42},
      {"up stops at 64", {{0, note(0, 0xA, 0x40)}}, 6, 64},
      {"Cxx is not limited", {{0, note(0, 0xC, 0x80)}}, 1, 128},
      {"EAy", {{0, note(0x30, 0xE, 0xA3)}}, 6, 35},
      {"ECy cuts at tick y", {{0, note(0, 0xE, 0xC2)}}, 3, 0},
      {"ECy not before", {{0, note(0, 0xE, 0xC2)}}, 2, 64},
      {"EC0 never cuts", {{0, note(0, 0xE, 0xC0)}}, 6, 64},
      {"Rxy changes the volume at each retrigger", {{0, note(0x30, 0x1B, 0x61)}}, 6, 4},
      {"Rxy doubles, limited to 64", {{0, note(0x30, 0x1B, 0xF2)}}, 6, 64},
      {"Rxy 8 leaves it", {{0, note(0x30, 0x1B, 0x81)}}, 6, 32},
      {"Rxy -16 stops at 0", {{0, note(0x30, 0x1B, 0x51)}}, 6, 0},
      {"Rxy +16", {{0, note(0x12, 0x1B, 0xD2)}}, 6, 34},
      {"Rxy x 3 / 2", {{0, note(0x14, 0x1B, 0xE1)}}, 3, 9},
  }, kVolume);
}

// kVolume reads the base volume, which stays 32 while the tremolo row plays. At row 2's row tick
// the last offset is added to it, giving 32 + 31 = 63, or 32 - 31 = 1 with the faster 888. A row-2
// tremolo (700) leaves the base untouched.
TEST_F(EffectTest, TremoloOffsetStaysAfterTheTremolo) {
  // Square tremolo (E72) at depth 8: +31 on the positive half, capped at 64 - 32.
  run_cases({
      {"tremolo during the row", {{0, note(0x30, 0xE, 0x72)}, {1, fx(7, 0x48)}}, 8, 32},
      {"the offset stays", {{0, note(0x30, 0xE, 0x72)}, {1, fx(7, 0x48)}, {2, fx(0, 0)}}, 13, 63},
      {"the last tick's offset, negative too", {{0, note(0x30, 0xE, 0x72)}, {1, fx(7, 0x88)}, {2, fx(0, 0)}}, 13, 1},
      {"but not into another tremolo row", {{0, note(0x30, 0xE, 0x72)}, {1, fx(7, 0x48)}, {2, fx(7, 0)}}, 13, 32},
  }, kVolume);
}

// The voice level is sampled after every single tick, so the list shows the on/off cycle starting
// again at tick 4 within row 0.
TEST_F(EffectTest, TremorSilencesTheOffTicks) {
  module.set(0, 0, 0, note(0, 0x1D, 0x11));  // 2 ticks on, 2 off
  start();
  std::vector<std::int32_t> levels;
  for (int t = 0; t < 6; t++) {
    ticks(1);
    levels.push_back(voice(0).volume);
  }
  EXPECT_EQ(levels, (std::vector<std::int32_t>{127, 127, 0, 0, 127, 127}));
}

// G20 sets 32 and G50 is held to 64. H02 takes 2 off on ticks 1 to 5: 64 - 10 = 54. Starting from
// G3E, which is 62, H10 adds 1 on five ticks but stops at 64.
TEST_F(EffectTest, GlobalVolume) {
  run_cases({
      {"Gxx", {{0, note(0, 0x10, 0x20)}}, 1, 32},
      {"Gxx at most 64", {{0, note(0, 0x10, 0x50)}}, 1, 64},
      {"Hxy slides on the other ticks", {{0, note(0, 0x11, 0x02)}}, 6, 54},
      {"Hxy up stops at 64", {{0, note(0, 0x10, 0x3E)}, {1, fx(0x11, 0x10)}}, 12, 64},
  }, kGlobal);
}

// On linear periods, 1xx and 2xx move by xx x 4 on ticks 1 to 5, so 0x10 is 64 a tick, and 1FF is
// floored at 56. E1y and E2y move once by y x 4 (3 gives 12), while X2y moves by y alone. Note 61
// targets 3840, 768 below 4608. Volume column Fy does nothing on row 2's row tick (4608 - 5 x 4 =
// 4588), then reaches the target on the next tick. With a note in the cell, Fy lands on the target
// at once.
TEST_F(EffectTest, Portamento) {
  run_cases({
      {"1xx slides up on the other ticks", {{0, note(0, 1, 0x10)}}, 6, 4608 - 5 * 64},
      {"1xx stops at 56", {{0, note(0, 1, 0xFF)}}, 6, 56},
      {"2xx has no limit", {{0, note(0, 2, 0xFF)}}, 6, 4608 + 5 * 1020},
      {"E1y fine, on the row tick", {{0, note(0, 0xE, 0x13)}}, 6, 4596},
      {"E2y", {{0, note(0, 0xE, 0x23)}}, 6, 4620},
      {"X2y", {{0, note(0, 0x21, 0x22)}}, 6, 4610},
      {"3xx slides towards the new note", {{0, note()}, {1, {.note = 61, .effect = 3, .param = 0x08}}}, 12, 4608 - 5 * 32},
      {"3xx stops at the target", {{0, note()}, {1, {.note = 61, .effect = 3, .param = 0x40}}}, 12, 3840},
      {"5xy slides with the stored speed", {{0, note()}, {1, {.note = 61, .effect = 3, .param = 0x08}}, {2, fx(5, 0x01)}}, 18, 4608 - 10 * 32},
      {"volume column Fy slides on the other ticks", {{0, note()}, {1, {.note = 61, .effect = 3, .param = 0x01}}, {2, fx(0, 0, 0xFF)}}, 13, 4588},
      {"to the target", {{0, note()}, {1, {.note = 61, .effect = 3, .param = 0x01}}, {2, fx(0, 0, 0xFF)}}, 14, 3840},
      {"Fy with a note jumps at once", {{0, note()}, {1, {.note = 61, .volume = 0xF1}}}, 7, 3840},
  }, kPeriod);
  // 5xy also slides the volume: 32 - 5 x 2 = 22 on row 1's other ticks.
  run_cases({
      {"5xy slides the volume too", {{0, note(0x30)}, {1, fx(5, 0x02)}}, 12, 22},
  }, kVolume);
}

// Every memory the effects keep: a row with a non-zero parameter, then a row with 0 (or a zero
// nibble), which must go on with the remembered value; the probe reads where it shows.
TEST_F(EffectTest, AZeroParameterGoesOnWithTheLastNonZeroOne) {
  // Unlike EffectCase, each entry carries its own probe, because each remembered value shows in a
  // different field.
  struct MemoryCase {
    std::string name;
    std::vector<Step> steps;
    int ticks;
    Probe probe;
    std::int32_t expected;
  };
  const XmCell slide_to_61 = {.note = 61, .effect = 3, .param = 0x08};  // 32 period units a tick
  // Worked numbers: 100 repeats 64 a tick over ten other ticks. After row 2's new note resets the
  // period, 300 on row 3 still slides 32 a tick, and 320 slides 128. Volume column F1 slides 64 a
  // tick and F0 repeats it: 4608 - 5 x 4 - 10 x 64. R91 adds 1 on five ticks per row, from 0 to
  // 10. X10 and E10 repeat -2 and -12. EB0 takes EAy's 3 back off, so 38 becomes 32. 900 restarts
  // at 2 x 256.
  const MemoryCase cases[] = {
      {"100 portamento up", {{0, note(0, 1, 0x10)}, {1, fx(1, 0)}}, 12, kPeriod, 4608 - 10 * 64},
      {"200 portamento down", {{0, note(0, 2, 0x10)}, {1, fx(2, 0)}}, 12, kPeriod, 4608 + 10 * 64},
      {"300 tone portamento", {{0, note()}, {1, slide_to_61}, {2, fx(3, 0)}}, 18, kPeriod, 4608 - 10 * 32},
      {"300 after a new note keeps the speed", {{0, note()}, {1, slide_to_61}, {2, note()}, {3, {.note = 61, .effect = 3}}},
       24, kPeriod, 4608 - 5 * 32},
      {"3xx after a new note takes its own speed",
       {{0, note()}, {1, slide_to_61}, {2, note()}, {3, {.note = 61, .effect = 3, .param = 0x20}}}, 24, kPeriod,
       4608 - 5 * 128},
      {"volume column F0 tone portamento",
       {{0, note()}, {1, {.note = 61, .effect = 3, .param = 0x01}}, {2, fx(0, 0, 0xF1)}, {3, fx(0, 0, 0xF0)}}, 24,
       kPeriod, 4608 - 5 * 4 - 10 * 64},
      {"4x0 vibrato keeps its depth", {{0, note(0, 4, 0x4F)}, {1, fx(4, 0x80)}}, 12, kPeriodDelta, 108},
      {"40y vibrato keeps its speed", {{0, note(0, 4, 0x4F)}, {1, fx(4, 0x08)}}, 12, kPeriodDelta, 24},
      {"500 volume slide", {{0, note(0x30)}, {1, fx(5, 0x02)}, {2, fx(5, 0)}}, 18, kVolume, 12},
      {"600 volume slide", {{0, note(0x30)}, {1, fx(6, 0x02)}, {2, fx(6, 0)}}, 18, kVolume, 12},
      {"700 tremolo speed and depth", {{0, note(0x30, 0xE, 0x72)}, {1, fx(7, 0x88)}, {2, fx(7, 0)}}, 17, kVolumeDelta,
       31},
      {"900 sample offset", {{0, note(0, 9, 2)}, {1, note(0, 9, 0)}}, 7, kPosition, 512},
      {"A00 volume slide", {{0, note(0x30, 0xA, 0x02)}, {1, fx(0xA, 0)}}, 12, kVolume, 12},
      {"H00 global volume slide", {{0, note(0, 0x11, 0x02)}, {1, fx(0x11, 0)}}, 12, kGlobal, 44},
      {"P00 panning slide", {{0, note(0, 0x19, 0x02)}, {1, fx(0x19, 0)}}, 12, kPanning, 108},
      {"R00 retrigger interval and volume", {{0, note(0x10, 0x1B, 0x91)}, {1, fx(0x1B, 0)}}, 12, kVolume, 10},
      {"T00 tremor times", {{0, note(0, 0x1D, 0x11)}, {1, fx(0x1D, 0)}}, 8, kLevel, 0},
      {"X10 extra-fine up", {{0, note(0, 0x21, 0x12)}, {1, fx(0x21, 0x10)}}, 7, kPeriod, 4604},
      {"X20 extra-fine down", {{0, note(0, 0x21, 0x22)}, {1, fx(0x21, 0x20)}}, 7, kPeriod, 4612},
      {"E10 fine portamento up", {{0, note(0, 0xE, 0x13)}, {1, fx(0xE, 0x10)}}, 7, kPeriod, 4584},
      {"E20 fine portamento down", {{0, note(0, 0xE, 0x23)}, {1, fx(0xE, 0x20)}}, 7, kPeriod, 4632},
      {"EA0 fine volume up", {{0, note(0x30, 0xE, 0xA3)}, {1, fx(0xE, 0xA0)}}, 7, kVolume, 38},
      {"EB0 fine volume down, with EAy's memory", {{0, note(0x30, 0xE, 0xA3)}, {1, fx(0xE, 0xB0)}}, 7, kVolume, 32},
  };
  // All of these use linear periods, through play()'s default flag.
  for (const MemoryCase& c : cases) EXPECT_EQ(play(c.steps, c.ticks, c.probe), c.expected) << c.name;
}

// finish_row runs row 0 to its end, so the single tick that follows is row 1's row tick.
TEST_F(EffectTest, TonePortamentoKeepsNoteInstrumentAndSample) {
  module.set(0, 0, 0, note());
  module.set(0, 1, 0, {.note = 61, .instrument = 2, .effect = 3, .param = 0x04});
  start();
  finish_row();
  Voice* first = channel(0).voice;
  ticks(1);
  // The channel keeps note index 48, which is cell note 49 less one (linear_period(48, 0) is
  // 4608), and instrument index 0. Note 61's 3840 goes only into notePeriod and portaTarget.
  EXPECT_EQ(channel(0).note, 48);
  EXPECT_EQ(channel(0).instrument, 0);
  EXPECT_EQ(channel(0).sample, ctx->instruments[0].samples[0]);
  EXPECT_EQ(channel(0).notePeriod, 3840);
  EXPECT_EQ(channel(0).portaTarget, 3840);
  EXPECT_EQ(channel(0).voice, first);  // no retrigger
  // 64 is instrument 1's volume, not instrument 2's 32, so the reset uses the instrument the
  // channel kept.
  EXPECT_EQ(channel(0).volume, 64);    // but the instrument's reset ran
}

// E42 selects the square wave, whose phase 0 gives the negative delta, so full depth on row 1's
// row tick gives -116. Arpeggio 047 adds 4 x 64 on tick 1 and 7 x 64 on tick 2, then returns to 0
// on tick 3.
TEST_F(EffectTest, VibratoAndArpeggio) {
  run_cases({
      {"4xy bends on the row tick at the current phase", {{0, note(0, 0xE, 0x42)}, {1, fx(4, 0x8F)}}, 7, -116},
      {"4xy advances on the other ticks", {{0, note(0, 4, 0x4F)}}, 3, -44},
      {"6xy vibrates with the stored vibrato", {{0, note(0, 4, 0x4F)}, {1, fx(6, 0)}}, 8, -108},
      {"arpeggio x on tick 1", {{0, note(0, 0, 0x47)}}, 2, 4 * 64},
      {"arpeggio y on tick 2", {{0, note(0, 0, 0x47)}}, 3, 7 * 64},
      {"arpeggio base on tick 3", {{0, note(0, 0, 0x47)}}, 4, 0},
  }, kPeriodDelta);
  // Flags 0 selects Amiga periods. Index 48 plus the arpeggio's 4 semitones gives 52, so the delta
  // is the difference of the two periods.
  run_cases({
      {"Amiga arpeggio", {{0, note(0, 0, 0x47)}}, 2, amiga_period(52, 0) - amiga_period(48, 0)},
  }, kPeriodDelta, 0);
}

// 8xx sets panning directly and E8F sets 15 x 16 = 240. Pxy starts from the instrument's 128 and
// moves 2 on ticks 1 to 5 (138 or 118), clamped to 0..255.
TEST_F(EffectTest, Panning) {
  run_cases({
      {"8xx", {{0, note(0, 8, 0x40)}}, 1, 64},
      {"E8y", {{0, note(0, 0xE, 0x8F)}}, 1, 240},
      {"Pxy right", {{0, note(0, 0x19, 0x20)}}, 6, 138},
      {"Pxy left", {{0, note(0, 0x19, 0x02)}}, 6, 118},
      {"Pxy at most 255", {{0, note(0, 8, 250)}, {1, fx(0x19, 0xF0)}}, 12, 255},
      {"Pxy at least 0", {{0, note(0, 8, 5)}, {1, fx(0x19, 0x0F)}}, 12, 0},
  }, kPanning);
}

// F03 is taken as a speed and F20 as a bpm. At speed 3 the three further ticks end on row 1's row
// tick, and 3445 is the value TempoTest lists for bpm 32.
TEST_F(EffectTest, SpeedAndTempo) {
  module.set(0, 0, 0, fx(0xF, 3));
  module.set(0, 1, 0, fx(0xF, 0x20));
  start();
  ticks(1);
  EXPECT_EQ(ctx->speed, 3);
  ticks(3);
  EXPECT_EQ(ctx->bpm, 32);
  EXPECT_EQ(ctx->framesPerTick, 3445);
}

// Seven ticks end on row 1's row tick, so the level is already 0 there; a parameter of 5 does not
// delay the release. Row 2's instrument-only cell restores the level by tick 13.
TEST_F(EffectTest, KeyOffWithoutVolumeEnvelopeSilences) {
  run_cases({
      {"Kxx releases on the row tick, whatever its parameter", {{0, note()}, {1, fx(0x14, 0x05)}}, 7, 0},
      {"so does note 97", {{0, note()}, {1, {.note = 97}}}, 7, 0},
      {"an instrument alone brings the volume back", {{0, note()}, {1, {.note = 97}}, {2, {.instrument = 1}}}, 13, 127},
  }, kLevel);
}

// With a volume envelope switched on, key off starts a fade instead. The cases expect 0x1000 off
// per tick from row 1's row tick onward: one step after 7 ticks, six after 12, and 0 once the 16
// steps are used up.
TEST_F(EffectTest, FadeOutAfterKeyOff) {
  module.instruments[0].fadeout = 0x800;
  module.instruments[0].volume.points = {{0, 64}, {10, 64}};
  module.instruments[0].volume.type = ENVELOPE_ON;
  module.set(0, 0, 0, note());
  module.set(0, 1, 0, {.note = 97});
  start();
  ticks(7);
  EXPECT_EQ(channel(0).fadeoutVolume, 65536 - 0x1000);
  ticks(5);
  EXPECT_EQ(channel(0).fadeoutVolume, 65536 - 6 * 0x1000);
  ticks(20);
  EXPECT_EQ(channel(0).fadeoutVolume, 0);
}

// E57 writes finetune 7 into the shared sample. Channel 1's note on row 1, reached at tick 7,
// plays at 4605 instead of 4608.
TEST_F(EffectTest, FinetuneStaysInTheSample) {
  module.set(0, 0, 0, note(0, 0xE, 0x57));
  module.set(0, 1, 1, note());
  start();
  ticks(1);
  EXPECT_EQ(ctx->instruments[0].samples[0]->finetune, 7);
  EXPECT_EQ(channel(0).period, 4608);  // the row's own note was computed before
  ticks(6);
  EXPECT_EQ(channel(1).period, 4605);  // a later note on another channel uses it
}

TEST_F(EffectTest, SampleOffset) {
  module.set(0, 0, 0, note(0, 9, 2));
  module.set(0, 1, 0, note(0, 9, 0));    // the memory
  module.set(0, 2, 0, note(0, 9, 4));    // beyond the end: no trigger, position back to 0
  module.set(0, 3, 0, fx(9, 3));         // no note: nothing is kept for later
  module.set(0, 4, 0, note());           // so this note starts at 0
  start();
  ticks(1);
  // 902 starts the note 2 x 256 frames in.
  EXPECT_EQ(voice(0).position, 512u);
  ticks(6);
  EXPECT_EQ(voice(0).position, 512u);
  Voice* playing = channel(0).voice;
  // Moving the position by hand shows that row 2's result is a reset to 0 on the same voice, not a
  // new trigger.
  playing->position = 700;
  ticks(6);
  EXPECT_EQ(channel(0).voice, playing);
  EXPECT_EQ(voice(0).position, 0u);
  ticks(6);
  EXPECT_EQ(voice(0).startOffset, 0u);
  ticks(6);
  EXPECT_EQ(voice(0).position, 0u);
  EXPECT_EQ(voice(0).sample, ctx->instruments[0].samples[0]);
}

// The voice a channel drives changes at every trigger; count the switches.
TEST_F(EffectTest, RetriggersAndNoteDelay) {
  struct Case {
    std::string name;
    XmCell cell;
    std::vector<int> voiceAfterTick;  // the channel's voice after each tick of row 1
  };
  // Row 0's note leaves the channel on voice 0, and each trigger switches between voices 0 and 32.
  // A note on row 1 switches once at tick 0; E92 adds switches at ticks 2 and 4, and R83 adds one
  // at tick 3. Without a note, E92 switches only at ticks 2 and 4. ED2 holds the note back until
  // tick 2.
  const Case cases[] = {
      {"E9y every y ticks, not again on the row tick", note(0, 0xE, 0x92), {32, 32, 0, 0, 32, 32}},
      {"Rxy", note(0, 0x1B, 0x83), {32, 32, 32, 0, 0, 0}},
      {"E9y without a note", fx(0xE, 0x92), {0, 0, 32, 32, 0, 0}},
      {"EDy starts the note at tick y", note(0, 0xE, 0xD2), {0, 0, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) {
    module = basic_module();
    module.set(0, 0, 0, note());
    module.set(0, 1, 0, c.cell);
    start();
    // Row 0 is run out first, so the six recorded ticks are exactly row 1's.
    finish_row();
    std::vector<int> seen;
    for (int t = 0; t < 6; t++) {
      ticks(1);
      seen.push_back(channel(0).voice->index);
    }
    EXPECT_EQ(seen, c.voiceAfterTick) << c.name;
    module_context_free(ctx);
    ctx = nullptr;
  }
}

TEST_F(EffectTest, NoteDelayStartsLateOrNever) {
  struct Case {
    std::uint8_t param;
    int triggerTick;  // -1: never
  };
  // ED0, and any delay of at least the speed of 6, never starts the note within the row.
  const Case cases[] = {{0xD2, 2}, {0xD5, 5}, {0xD0, -1}, {0xD6, -1}, {0xD9, -1}};
  for (const Case& c : cases) {
    module = basic_module();
    module.set(0, 0, 0, note(0x20, 0xE, c.param));
    start();
    int started = -1;
    for (int t = 0; t < 6; t++) {
      ticks(1);
      // The first tick on which the voice has a sample counts as the trigger.
      if (started < 0 && voice(0).sample != nullptr) started = t;
    }
    EXPECT_EQ(started, c.triggerTick) << int{c.param};
    if (c.triggerTick > 0) {
      // Column 0x20 means volume 16, applied when the delayed note starts.
      EXPECT_EQ(channel(0).volume, 16) << "the volume column applies again";
    }
    module_context_free(ctx);
    ctx = nullptr;
  }
}

TEST_F(EffectTest, NotesOutsideTheSampleMapPlaySilently) {
  start();
  // With the basic module's two channels, cell 2 is channel 0's row 1, which the seventh tick
  // reaches.
  ctx->patterns[0].cells[0] = PatternCell{200, 1, 0, 0, 0};
  ctx->patterns[0].cells[2] = PatternCell{20, 9, 0, 0, 0};
  ticks(1);
  EXPECT_EQ(channel(0).sample, &emptySample);
  EXPECT_EQ(voice(0).sample, &emptySample);
  ticks(6);
  EXPECT_EQ(voice(0).sample, &emptySample);  // an instrument the module lacks
}

}  // namespace

namespace {

// Slides without a limit run for as long as the song does; they stop short of overflowing.
TEST_F(EffectTest, EndlessSlidesStayInRange) {
  module.add_pattern(64);
  module.orders = {0, 1};
  module.restart = 1;  // pattern 1 slides for ever
  module.set(0, 0, 0, note(0, 0xF, 31));
  module.set(0, 0, 1, note(0, 8, 0));
  for (int row = 0; row < 64; row++) {
    module.set(1, row, 0, fx(2, 0xFF));
    module.set(1, row, 1, fx(0, 0, 0xDF));
  }
  start();
  ticks(1200000);
  EXPECT_EQ(channel(0).period, kPeriodLimit);
  EXPECT_EQ(channel(1).panning, -kPeriodLimit);
  EXPECT_EQ(voice(1).panning, 0);
  EXPECT_EQ(voice(0).step, 0);
  EXPECT_EQ(voice(0).frequency, 0);
}

}  // namespace
