// Shared set-up for the player tests: a loaded module freed at the end, a fresh clock and a
// player with nothing current and the test stream hooks registered. The headless wave device
// refuses to open unless a test allows it (allow_device), so player_start resets the playing
// state and opens the mixer, then fails as if there were no sound device.
#pragma once

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "module/hooks.h"
#include "player/internal.h"
#include "player/output.h"
#include "player/player.h"
#include "support/xm_writer.h"

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_reset();
    headless_set_tick_count(100000);
    headless_refuse(HeadlessRefusal::wave_open);
    install_test_stream_hooks();
  }
  void TearDown() override {
    for (ModuleContext* context : loaded_) module_context_free(context);
    player_set_hooks({});
    headless_reset();
    ASSERT_EQ(player_current_context(), nullptr);
  }
  // A module of the given song length whose patterns all exist; freed in TearDown.
  ModuleContext* load_module(int song_length = 4, std::uint16_t channels = 4) {
    XmModule module;
    module.channels = channels;
    module.orders.assign(static_cast<std::size_t>(song_length), 0);
    module.add_pattern(64);
    module.bpm = 125;
    module.speed = 5;
    ModuleContext* context = load_xm(module);
    EXPECT_NE(context, nullptr);
    loaded_.push_back(context);
    return context;
  }
  void forget(ModuleContext* context) { std::erase(loaded_, context); }

 private:
  std::vector<ModuleContext*> loaded_;
};

// Lets the headless wave device open, so that player_start runs the real output thread. The
// device plays only as far as the test moves it (headless_wave_advance).
inline void allow_device() { headless_refuse(HeadlessRefusal::wave_open, false); }
