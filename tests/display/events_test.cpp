// The window procedure: keys, pointer scaling, buttons, wheel, drops, zoom and close.
#include <gtest/gtest.h>

#include "display/pointer.h"
#include "display_fixture.h"

namespace {

// What the hooks saw, in order, as short texts.
std::vector<std::string> g_seen;
// Each hook appends one short text to g_seen, so a test can check everything the window procedure
// reported, in order, with one comparison.
void key_down(int key) { g_seen.push_back("down " + std::to_string(key)); }
void key_up(int key) { g_seen.push_back("up " + std::to_string(key)); }
void button_down(int button) { g_seen.push_back("button " + std::to_string(button)); }
void button_up(int button) { g_seen.push_back("release " + std::to_string(button)); }
void window_change() { g_seen.push_back("window"); }
void focus_lost() { g_seen.push_back("focus lost"); }
// Reads mouse_x and mouse_y when called, so the text shows the position after scaling.
void mouse_move() { g_seen.push_back("move " + std::to_string(mouse_x) + "," + std::to_string(mouse_y)); }
void file_drop(const char* path) { g_seen.push_back(std::string("drop ") + path); }
// Writes to stderr rather than g_seen, since the close test checks it through EXPECT_EXIT, which
// matches only the child process's stderr.
void on_exit() { std::fprintf(stderr, "on_exit ran\n"); }
void wheel(int towards) { g_seen.push_back("wheel " + std::to_string(towards)); }

class EventsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(open(), 1);
    display_set_event_hooks({key_down, key_up, button_down, button_up, window_change, focus_lost, mouse_move,
                             file_drop, on_exit, wheel});
    // Cleared after open() and the hook setup, so only what the test's own deliveries produce is
    // compared.
    g_seen.clear();
  }
};

TEST_F(EventsTest, EscapeIsSwallowedOnPressOnlyAndOtherKeysAreReported) {
  deliver({EventKind::key_down, 0x1B});
  deliver({EventKind::key_down, 0x11B});  // Escape in the low byte, whatever lies above
  deliver({EventKind::key_up, 0x1B});
  deliver({EventKind::key_down, 'A'});
  deliver({EventKind::key_down, 300});  // beyond a byte: not a key the hooks know
  // Only the Escape release and the 'A' press reach hooks. Both Escape presses are swallowed,
  // because 0x11B & 0xFF is 0x1B, or 27, and 300 is dropped.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"up 27", "down 65"}));
}

TEST_F(EventsTest, ThePointerIsScaledFromTheClientAreaToTheFramebuffer) {
  struct Case {
    std::int32_t clientWidth, clientHeight, x, y, mouseX, mouseY;
  };
  // The expected values fit x * 256 / clientWidth and y * 256 / clientHeight rounded down. For
  // example, 299 * 256 / 300 is 255.1, giving 255, and 1 * 256 / 700 is 0.37, giving 0. A 256 x
  // 256 client area passes the pointer unchanged.
  const Case cases[] = {
      {256, 256, 100, 37, 100, 37},
      {512, 512, 128, 128, 64, 64},
      {512, 256, 511, 255, 255, 255},
      {300, 700, 299, 1, 255, 0},
  };
  for (const Case& c : cases) {
    // The size event comes before each move, so each case is scaled by its own client area.
    deliver({EventKind::size, c.clientWidth, c.clientHeight});
    deliver({EventKind::pointer_move, c.x, c.y});
    EXPECT_EQ(mouse_x, c.mouseX);
    EXPECT_EQ(mouse_y, c.mouseY);
  }
}

TEST_F(EventsTest, AClientAreaOfZeroSizeLeavesThePointerWhereItWas) {
  deliver({EventKind::pointer_move, 10, 20});
  // A single zero dimension is enough, even with the other non-zero, to leave both coordinates at
  // the 10 and 20 of the first move.
  for (const auto& [width, height] : {std::pair{0, 256}, {256, 0}, {0, 0}}) {
    deliver({EventKind::size, width, height});
    deliver({EventKind::pointer_move, 200, 200});
    EXPECT_EQ(mouse_x, 10);
    EXPECT_EQ(mouse_y, 20);
  }
}

TEST_F(EventsTest, ButtonsWheelAndFocusReachTheirHooks) {
  deliver({EventKind::button_down, kButtonLeft});
  deliver({EventKind::button_up, kButtonLeft});
  deliver({EventKind::button_down, kButtonMiddle});
  deliver({EventKind::button_down, kButtonRight});
  deliver({EventKind::wheel, -120});
  deliver({EventKind::wheel, 120});
  deliver({EventKind::set_focus});
  deliver({EventKind::kill_focus});
  // Left, middle and right arrive as -1, 0 and 1. A wheel delta of -120 arrives as 1 and +120 as
  // 0. set_focus reaches the window hook.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"button -1", "release -1", "button 0", "button 1", "wheel 1", "wheel 0",
                                              "window", "focus lost"}));
}

TEST_F(EventsTest, EveryDroppedFileGoesToTheDropHookWithItsPath) {
  deliver({EventKind::drop, 0, 0, "/tmp/tune.xm"});
  deliver({EventKind::drop, 0, 0, "/tmp/tune.s3m"});
  deliver({EventKind::drop, 0, 0, "/tmp/tune.it"});
  // Paths pass unchanged, with one hook call per drop, in delivery order.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"drop /tmp/tune.xm", "drop /tmp/tune.s3m", "drop /tmp/tune.it"}));
}

TEST_F(EventsTest, ZoomTwoDoublesTheOuterSizeCentredAndZoomOneRestoresIt) {
  const WindowRect opening = headless_window().outer;
  deliver({EventKind::system_command, kZoom2Command});
  WindowRect zoomed = headless_window().outer;
  EXPECT_EQ(zoomed.width, opening.width * 2);
  EXPECT_EQ(zoomed.height, opening.height * 2);
  // The doubled window is centred on a 1024 x 768 screen, offset by half of the space it leaves on
  // each axis.
  EXPECT_EQ(zoomed.x, (1024 - opening.width * 2) >> 1);
  EXPECT_EQ(zoomed.y, (768 - opening.height * 2) >> 1);
  // The client area is the doubled outer width less 16.
  EXPECT_EQ(headless_window().clientWidth, opening.width * 2 - 16);

  deliver({EventKind::system_command, kZoom1Command});
  zoomed = headless_window().outer;
  EXPECT_EQ(zoomed.x, opening.x);
  EXPECT_EQ(zoomed.y, opening.y);
  EXPECT_EQ(zoomed.width, opening.width);
  EXPECT_EQ(zoomed.height, opening.height);

  // This command value must leave the outer width as it was.
  deliver({EventKind::system_command, 1024});  // a zoom factor of 0 would shrink it to nothing
  EXPECT_EQ(headless_window().outer.width, opening.width);
}

TEST_F(EventsTest, FullScreenHidesThePointerAndIgnoresZoom) {
  display_toggle_full_screen();
  ASSERT_EQ(display_is_full_screen(), 1);
  deliver({EventKind::set_cursor});
  EXPECT_TRUE(headless_window().cursorHidden);
  deliver({EventKind::system_command, kZoom2Command});
  // The full-screen window stays 640 wide, because zoom commands have no effect while in full
  // screen.
  EXPECT_EQ(headless_window().outer.width, 640);
  // The full-screen window covers the mode, so the pointer passes unchanged.
  deliver({EventKind::pointer_move, 639, 479});
  EXPECT_EQ(mouse_x, 639);
  EXPECT_EQ(mouse_y, 479);
}

void report_close(int code) {
  // Reads the last recorded screen saver switch, so the close path must have recorded at least one
  // before the observer runs.
  const auto& switches = headless_screen_saver_switches();
  std::fprintf(stderr, "exit %d, screen saver %s, window %s\n", code, switches.back() ? "on" : "off",
               headless_window().open ? "open" : "gone");
}

// The expected stderr puts on_exit's line before the observer's: the exit hook runs first. Then
// the process ends with code 0, with the screen saver switched back on and the window gone.
TEST_F(EventsTest, ClosingTheWindowRunsTheExitHookAndEndsWithCodeZero) {
  EXPECT_EXIT(
      {
        headless_set_exit_observer(report_close);
        deliver({EventKind::close});
      },
      ::testing::ExitedWithCode(0), "on_exit ran\nexit 0, screen saver on, window gone");
}

}  // namespace
