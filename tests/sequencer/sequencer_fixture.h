// A small module written cell by cell, loaded through the
// player and reset for playing, with helpers to run it tick by tick.
#pragma once

#include <gtest/gtest.h>

#include "module/module.h"
#include "player/player.h"
#include "module/channel.h"
#include "sequencer/tick_engine.h"
#include "support/xm_writer.h"

// Instrument 1: 1000 frames, no loop, volume 64, panning 128.
// Instrument 2: 2000 frames, forward loop 500..1499, volume 32, panning 64.
inline XmModule basic_module(std::uint16_t channel_count = 2) {
  XmModule m;
  m.channels = channel_count;
  m.add_pattern(64);
  XmSample plain_sample;
  plain_sample.frames.assign(1000, 1000);
  plain_sample.sixteenBit = true;
  XmSample looped_sample;
  looped_sample.frames.assign(2000, 500);
  looped_sample.sixteenBit = true;
  looped_sample.loopType = 1;
  looped_sample.loopStart = 500;
  looped_sample.loopLength = 1000;
  looped_sample.volume = 32;
  looped_sample.panning = 64;
  m.instruments.resize(2);
  m.instruments[0].samples = {plain_sample};
  m.instruments[1].samples = {looped_sample};
  return m;
}

class SequencerTest : public ::testing::Test {
 protected:
  XmModule module = basic_module();
  ModuleContext* ctx = nullptr;

  void TearDown() override {
    if (ctx != nullptr) module_context_free(ctx);
  }

  void set(int row, int channel, XmCell cell, int pattern = 0) {
    module.set(pattern, row, channel, cell);
  }

  // Loads the module and resets it for playing (no output is opened).
  void start() {
    ctx = load_xm(module);
    ASSERT_NE(ctx, nullptr);
    reset_playing_state(ctx, 0);
  }

  void ticks(int n) {
    for (int i = 0; i < n; i++) player_tick(ctx);
  }

  // Runs ticks until the next row tick is due.
  void finish_row() {
    do player_tick(ctx);
    while (ctx->tick != 0);
  }

  Channel& channel(int c) { return channels[static_cast<std::size_t>(c)]; }
  Voice& voice(int c) { return *channels[static_cast<std::size_t>(c)].voice; }
};
