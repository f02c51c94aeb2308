// Opening the display: full-screen fitting, the windowed and full-screen fallback orders,
// refused formats and the toggle between the two modes.
#include <gtest/gtest.h>

#include "display_fixture.h"

namespace {

std::vector<int> g_keys_down;
// Records each key the display hands to the key-down hook, to show that the mode-toggle key still
// reaches the program.
void record_key_down(int key) { g_keys_down.push_back(key); }

TEST(FullScreenFitting, SizesBecomeAFourByThreeModeOrStayWindowed) {
  struct Case {
    std::int32_t width, height, fitted_width, fittedHeight;
    bool fullScreen;
  };
  // Each case gives an input size, the size fit_full_screen_size must leave in place, and whether
  // it reports a full-screen fit. 4:3 sizes are kept, smaller ones are raised to 640 x 480, and
  // other sizes are left unchanged with false.
  const Case cases[] = {
      {256, 256, 640, 480, true},     // the game's framebuffer
      {320, 240, 320, 240, true},     // 4:3 stays as it is
      {640, 480, 640, 480, true},
      {1024, 768, 1024, 768, true},
      {300, 200, 640, 480, true},     // anything under 640 x 480 is raised to it
      {700, 500, 700, 500, false},    // fits 800 x 600 but is not 4:3
      {1000, 700, 1000, 700, false},  // too big for every mode
      {640, 600, 640, 600, false},
  };
  for (const Case& c : cases) {
    std::int32_t width = c.width;
    std::int32_t height = c.height;
    // The size is passed by pointer so the function can overwrite it. The false cases show that it
    // is left untouched when no mode fits.
    EXPECT_EQ(fit_full_screen_size(&width, &height), c.fullScreen) << c.width << "x" << c.height;
    EXPECT_EQ(width, c.fitted_width);
    EXPECT_EQ(height, c.fittedHeight);
  }
}

TEST_F(DisplayTest, WindowedOpenCentresAClientAreaOfTheFramebufferSize) {
  ASSERT_EQ(open(), 1);
  const HeadlessWindowInfo window = headless_window();
  EXPECT_EQ(window.title, "[Quorrbal]");
  EXPECT_EQ(window.style, WindowStyle::overlapped);
  EXPECT_EQ(window.clientWidth, 256);
  EXPECT_EQ(window.clientHeight, 256);
  // The headless frame adds 8 + 8 across and 31 + 8 down; the 1024 x 768 screen centres it.
  EXPECT_EQ(window.outer.width, 272);
  EXPECT_EQ(window.outer.height, 295);
  // With integer division this is 376 across and 236 down, since (768 - 295) / 2 is 473 / 2.
  EXPECT_EQ(window.outer.x, (1024 - 272) / 2);
  EXPECT_EQ(window.outer.y, (768 - 295) / 2);
  // The window menu gets exactly these two zoom commands, in this order.
  ASSERT_EQ(window.menuCommands.size(), 2u);
  EXPECT_EQ(window.menuCommands[0], (std::pair<std::int32_t, std::string>{1025, "Zoom 1 x 1"}));
  EXPECT_EQ(window.menuCommands[1], (std::pair<std::int32_t, std::string>{1026, "Zoom 2 x 2"}));
  EXPECT_TRUE(window.acceptsDrops);
  // A windowed open records exactly one screen-saver switch, with the value false.
  EXPECT_EQ(headless_screen_saver_switches(), std::vector<bool>{false});
  EXPECT_TRUE(called("offscreen 256x256"));
  // framebuffer_last_pixel points at index 65535, the final pixel of the 256 x 256 buffer.
  EXPECT_EQ(framebuffer_last_pixel, framebuffer_pixels + 256 * 256 - 1);
}

// Opening a display that is already open builds a second window rather than failing, and the
// rebuilt display can still present a frame.
TEST_F(DisplayTest, OpeningAnOpenDisplayRemakesIt) {
  ASSERT_EQ(open(), 1);
  ASSERT_EQ(open(), 1);
  EXPECT_EQ(headless_windows_created(), 2);
  EXPECT_TRUE(headless_window().open);
  EXPECT_EQ(display_update(framebuffer_pixels), 1);
}

TEST_F(DisplayTest, TheIconGivenBeforeOpeningReachesTheWindow) {
  // The icon is static so its pointer outlives the open. The window ends up holding the very
  // pointer given to display_set_icon.
  static const std::array<std::uint32_t, 32 * 32> icon{};
  display_set_icon(icon.data(), 0xFF00FF);
  ASSERT_EQ(open(), 1);
  EXPECT_EQ(headless_window().iconPixels, icon.data());
}

// Every windowed step that can be refused fails the open, and nothing half-made is kept.
TEST_F(DisplayTest, AnyRefusedWindowedStepFailsTheOpenCleanly) {
  const HeadlessRefusal refusals[] = {
      HeadlessRefusal::presenter_create, HeadlessRefusal::window_create,  HeadlessRefusal::shared_ownership,
      HeadlessRefusal::primary_plain,    HeadlessRefusal::offscreen,      HeadlessRefusal::clipper_create,
      HeadlessRefusal::clipper_window,   HeadlessRefusal::surface_clipper, HeadlessRefusal::pixel_format,
  };
  // Each refusal runs alone after both the display and the back-end are reset, so no earlier
  // refusal carries over into the next open.
  for (HeadlessRefusal refusal : refusals) {
    SCOPED_TRACE(static_cast<int>(refusal));
    display_reset_for_tests();
    headless_reset();
    headless_refuse(refusal);
    EXPECT_EQ(open(), 0);
    EXPECT_FALSE(headless_window().open);
    // With no display left open, display_update reports failure with 0.
    EXPECT_EQ(display_update(framebuffer_pixels), 0);
  }
}

TEST_F(DisplayTest, PaletteAndUnknownScreenFormatsFailTheOpen) {
  // Each format is refused: a non-RGB 8-bit one, a 15-bit one, and a 32-bit one whose masks differ
  // from the 32-bit layout that opens in the update tests.
  const PixelFormat formats[] = {
      {false, 8, 0, 0, 0},
      {true, 15, 0x7C00, 0x3E0, 0x1F},
      {true, 32, 0xFF000000, 0xFF0000, 0xFF00},
  };
  for (const PixelFormat& format : formats) {
    display_reset_for_tests();
    headless_reset();
    headless_set_pixel_format(format);
    EXPECT_EQ(open(), 0) << format.bits;
  }
}

// One full-screen attempt. It lists the modes the back-end offers, the refusals armed before
// opening, the expected return, and the display_mode and primary calls expected in order.
struct FullScreenCase {
  const char* name;
  std::vector<HeadlessDisplayMode> modes;
  std::vector<HeadlessRefusal> refusals;
  int opened;
  std::vector<std::string> calls;  // from the display mode on
};

TEST_F(DisplayTest, FullScreenOpenFallsBackInOrder) {
  // The cases show depths tried as 32, 24 then 16 and back-buffer counts tried as 2, 1 then 0.
  // Even zero back buffers is attempted before the open fails, and a refused exclusive ownership
  // stops before any mode is tried.
  const std::vector<FullScreenCase> cases = {
      {"32 bits, two back buffers", {{640, 480, 32}}, {}, 1, {"display_mode 640x480x32", "primary 2"}},
      {"only 16 bits",
       {{640, 480, 16}},
       {},
       1,
       {"display_mode 640x480x32", "display_mode 640x480x24", "display_mode 640x480x16", "primary 2"}},
      {"one back buffer",
       {{640, 480, 32}},
       {HeadlessRefusal::primary_with_2_back_buffers},
       1,
       {"display_mode 640x480x32", "primary 2", "primary 1"}},
      {"no flipping chain at all",
       {{640, 480, 32}},
       {HeadlessRefusal::primary_with_2_back_buffers, HeadlessRefusal::primary_with_1_back_buffer},
       0,
       {"display_mode 640x480x32", "primary 2", "primary 1", "primary 0"}},
      {"no mode", {{800, 600, 32}}, {}, 0,
       {"display_mode 640x480x32", "display_mode 640x480x24", "display_mode 640x480x16"}},
      {"exclusive ownership refused", {{640, 480, 32}}, {HeadlessRefusal::exclusive_ownership}, 0, {}},
  };
  for (const FullScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    display_reset_for_tests();
    headless_reset();
    headless_set_display_modes(c.modes);
    for (HeadlessRefusal refusal : c.refusals) headless_refuse(refusal);
    // A previous case has left the framebuffer at 640 x 480, so it is set back to 256 x 256.
    // Setting fullScreen directly makes the open try full screen.
    framebuffer_width = 256;
    framebuffer_height = 256;
    display_state.fullScreen = 1;
    EXPECT_EQ(open(), c.opened);
    // The fitted 640 x 480 is written back even when the full-screen open fails.
    EXPECT_EQ(framebuffer_width, 640);
    EXPECT_EQ(framebuffer_height, 480);

    std::vector<std::string> calls;
    // rfind with position 0 is a prefix test. It keeps only the display_mode and primary calls, in
    // the order they were made.
    for (const std::string& call : headless_presentation_calls()) {
      if (call.rfind("display_mode", 0) == 0 || call.rfind("primary", 0) == 0) calls.push_back(call);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(headless_window().open, c.opened == 1);
  }
}

TEST_F(DisplayTest, EndSwitchesToFullScreenAndBackAndIsReported) {
  ASSERT_EQ(open(), 1);
  g_keys_down.clear();
  EventHooks hooks;
  hooks.on_key_down = record_key_down;
  display_set_event_hooks(hooks);
  headless_clear_presentation_calls();

  // The key goes through the display's event pump. Going full screen enlarges the framebuffer to
  // 640 x 480, so the last pixel moves to index 307199 and the window becomes a popup.
  deliver({EventKind::key_down, 0x23});
  EXPECT_EQ(display_is_full_screen(), 1);
  EXPECT_EQ(framebuffer_width, 640);
  EXPECT_EQ(framebuffer_height, 480);
  EXPECT_EQ(framebuffer_last_pixel, framebuffer_pixels + 640 * 480 - 1);
  EXPECT_EQ(headless_window().style, WindowStyle::popup);
  EXPECT_TRUE(called("display_mode 640x480x32"));
  EXPECT_EQ(g_keys_down, std::vector<int>{0x23});

  // A second press restores the display mode and the 256 x 256 framebuffer. The overlapped window
  // returns to the centred spot of the first open, and both presses still reach the hook.
  deliver({EventKind::key_down, 0x23});
  EXPECT_EQ(display_is_full_screen(), 0);
  EXPECT_EQ(framebuffer_width, 256);
  EXPECT_EQ(framebuffer_height, 256);
  EXPECT_TRUE(called("restore_display_mode"));
  const HeadlessWindowInfo window = headless_window();
  EXPECT_EQ(window.style, WindowStyle::overlapped);
  EXPECT_EQ(window.clientWidth, 256);
  EXPECT_EQ(window.outer.x, (1024 - 272) / 2);
  EXPECT_EQ(g_keys_down, (std::vector<int>{0x23, 0x23}));
}

TEST_F(DisplayTest, AFailedSwitchToFullScreenReturnsToTheWindow) {
  ASSERT_EQ(open(), 1);
  // With no modes offered, the toggle cannot enter full screen. The display falls back to the
  // window at its old size and can still present.
  headless_set_display_modes({});
  display_toggle_full_screen();
  EXPECT_EQ(display_is_full_screen(), 0);
  EXPECT_EQ(framebuffer_width, 256);
  EXPECT_EQ(framebuffer_height, 256);
  EXPECT_TRUE(headless_window().open);
  EXPECT_EQ(display_update(framebuffer_pixels), 1);
}

void report_exit(int code) {
  // Serves as the exit observer. It prints the exit code and message-box count to stderr, where
  // EXPECT_EXIT matches the text.
  std::fprintf(stderr, "exit %d, %zu message box(es)\n", code, headless_message_boxes().size());
}

TEST_F(DisplayTest, WhenNeitherModeOpensAnyMoreTheProgramEndsWithCodeOne) {
  ASSERT_EQ(open(), 1);
  // EXPECT_EXIT runs the block in a child process. With no modes and the offscreen step refused,
  // neither full screen nor the return to a window can open, so one message box is shown and the
  // program exits with code 1.
  EXPECT_EXIT(
      {
        headless_set_exit_observer(report_exit);
        headless_set_display_modes({});
        headless_refuse(HeadlessRefusal::offscreen);
        display_toggle_full_screen();
      },
      ::testing::ExitedWithCode(1), "exit 1, 1 message box");
}

}  // namespace
