// Start-up on the headless back-end: the seeding of the random generator and what start-up
// leaves registered.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display.h"
#include "display/internal.h"
#include "game/random.h"
#include "game/startup.h"
#include "platform/headless/headless.h"

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_reset_for_tests();
    headless_reset();
    set_random_source(nullptr);
  }
  void TearDown() override {
    display_reset_for_tests();
    headless_reset();
  }

  // The first rand() after a start-up at the given clock reading, from the unseeded generator.
  static int first_value_after_startup(std::uint32_t clock) {
    display_reset_for_tests();
    headless_set_tick_count(clock);
    std::srand(1);
    EXPECT_EQ(game_startup(), 1);
    return std::rand();
  }
};

TEST_F(StartupTest, TheSeedMixesTheFirstTwoValuesWithTwoClockReadings) {
  for (const std::uint32_t clock : {1u, 4321u, 9000000u}) {
    std::srand(1);
    const int r1 = std::rand();
    const int r2 = std::rand();
    // The headless clock stands still between the two readings.
    const std::uint32_t seed = static_cast<std::uint32_t>(r1 % r2) % clock + clock;
    std::srand(seed);
    const int expected = std::rand();
    EXPECT_EQ(first_value_after_startup(clock), expected) << "clock " << clock;
  }
}

TEST_F(StartupTest, LaunchesAtOtherTimesSeedOtherwise) {
  EXPECT_NE(first_value_after_startup(100000), first_value_after_startup(100001));
  EXPECT_EQ(first_value_after_startup(100000), first_value_after_startup(100000));
}

TEST_F(StartupTest, AFailedDisplayRegistersNothing) {
  headless_refuse(HeadlessRefusal::presenter_create);
  EXPECT_EQ(game_startup(), 0);
  EXPECT_EQ(display_state.hooks.on_wheel, nullptr);
}

}  // namespace
