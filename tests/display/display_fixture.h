// A display on the headless back-end, reset before every test, over a framebuffer of its own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/events.h"
#include "display/internal.h"
#include "draw/frame.h"
#include "platform/headless/headless.h"

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_reset_for_tests();
    headless_reset();
    headless_set_tick_count(100000);
    framebuffer_pixels = pixels_.data();
    framebuffer_width = 256;
    framebuffer_height = 256;
    refresh_framebuffer_geometry();
  }
  void TearDown() override {
    display_reset_for_tests();
    headless_reset();
  }

  int open() { return display_open("[Quorrbal]", &framebuffer_width, &framebuffer_height); }

  // Queues an event and lets the display's pump deliver it, as the next frame would.
  void deliver(const PlatformEvent& event) {
    headless_push_event(event);
    display_dispatch_pending();
  }

  static bool called(const std::string& call) {
    for (const std::string& c : headless_presentation_calls()) {
      if (c == call) return true;
    }
    return false;
  }

  std::array<std::uint32_t, kFramebufferCapacityPixels> pixels_{};
};
