// Shared set-up for the player tests: a loaded module freed at the end, a fresh clock and a
// player with nothing current, no output device and the test stream hooks registered.
#pragma once

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "module/hooks.h"
#include "player/output.h"
#include "player/player.h"
#include "support/xm_writer.h"

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_set_tick_count(100000);
    install_test_stream_hooks();
    player_set_output_device(nullptr);
  }
  void TearDown() override {
    for (ModuleContext* context : loaded_) module_context_free(context);
    player_set_output_device(nullptr);
    player_set_hooks({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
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

// An output back-end that opens without a device or thread, so that player_start succeeds and
// the block-info table exists.
inline int fake_output_open() { return 1; }
inline void fake_output_close() {}
inline const PlayerOutputDevice fake_output{fake_output_open, fake_output_close};
