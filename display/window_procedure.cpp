// The display's window procedure: platform events become the display's own actions (repaint,
// zoom, full-screen toggle, close) and calls of the game's ten hooks. Owns mouse_x, mouse_y.
// Main thread only, inside display_update's pump and inside window creation, destruction and
// resizing.

#include "display/display.h"
#include "display/events.h"
#include "display/internal.h"
#include "display/pointer.h"
#include "platform/window.h"

std::int32_t mouse_x = 0;
std::int32_t mouse_y = 0;

namespace {

constexpr std::int32_t kEscape = 0x1B;
constexpr std::int32_t kEnd = 0x23;

// One caller per hook shape, so that a null hook is handled in one place.
void call(NotifyHook hook) {
  if (hook != nullptr) hook();
}
template <typename Hook, typename Argument>
void call(Hook hook, Argument argument) {
  if (hook != nullptr) hook(argument);
}

bool is_byte(std::int32_t value) { return value >= 0 && value <= 255; }

int button_number(std::int32_t button) {
  switch (button) {
    case kButtonLeft: return -1;
    case kButtonMiddle: return 0;
    default: return 1;
  }
}

// The zoom commands resize the window to z times its zoom-1 outer size, centred on the screen.
void zoom(std::int32_t command) {
  const std::int32_t factor = command & 7;
  if (factor == 0 || display_state.window == nullptr) return;  // ids 1024 and 1032 would shrink it to nothing
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  platform_screen_size(&screen_width, &screen_height);
  const std::int32_t width = display_state.outerWidth * factor;
  const std::int32_t height = display_state.outerHeight * factor;
  platform_window_set_rect(display_state.window,
                           {(screen_width - width) >> 1, (screen_height - height) >> 1, width, height});
}

// Windowed: repaint and the system-menu commands. True when the event is fully handled here.
bool windowed_step(const PlatformEvent& event) {
  if (event.kind == EventKind::paint) {
    display_present_window();
    return true;
  }
  if (event.kind == EventKind::system_command) {
    if ((event.a & ~0xF) == 0x400) zoom(event.a);
    return true;
  }
  return false;
}

void full_screen_step(const PlatformEvent& event) {
  if (event.kind == EventKind::activate_app) display_state.appActive = event.a != 0;
  if (event.kind == EventKind::set_cursor && display_state.window != nullptr) platform_window_hide_cursor(display_state.window);
}

// The pointer in framebuffer pixels. A client area of zero size (a full-screen window before its
// first size event) leaves the position as it was rather than divide by zero.
void move_pointer(std::int32_t x, std::int32_t y) {
  const DisplayState& d = display_state;
  if (d.clientWidth > 0 && d.clientHeight > 0) {
    mouse_x = static_cast<std::int32_t>(std::int64_t{x} * d.width / d.clientWidth);
    mouse_y = static_cast<std::int32_t>(std::int64_t{y} * d.height / d.clientHeight);
  }
  call(display_state.hooks.on_mouse_move);
}

void drop_file(const char* path) {
  if (path != nullptr) call(display_state.hooks.on_file_drop, path);
}

void key_down(std::int32_t key) {
  if ((key & 0xFF) == kEscape) return;
  if (key == kEnd) display_toggle_full_screen();
  if (is_byte(key)) call(display_state.hooks.on_key_down, key);
}

void common_step(const PlatformEvent& event) {
  switch (event.kind) {
    case EventKind::create:
    case EventKind::destroy:
    case EventKind::set_focus: call(display_state.hooks.on_window_change); break;
    case EventKind::kill_focus: call(display_state.hooks.on_focus_lost); break;
    case EventKind::size:
      display_state.clientWidth = event.a;
      display_state.clientHeight = event.b;
      break;
    case EventKind::close: display_close(1); break;
    case EventKind::key_down: key_down(event.a); break;
    case EventKind::key_up:
      if (is_byte(event.a)) call(display_state.hooks.on_key_up, event.a);
      break;
    case EventKind::pointer_move: move_pointer(event.a, event.b); break;
    case EventKind::button_down: call(display_state.hooks.on_button_down, button_number(event.a)); break;
    case EventKind::button_up: call(display_state.hooks.on_button_up, button_number(event.a)); break;
    case EventKind::wheel: call(display_state.hooks.on_wheel, event.a < 0 ? 1 : 0); break;
    case EventKind::drop: drop_file(event.path); break;
    default: break;
  }
}

}  // namespace

void display_window_procedure(const PlatformEvent& event) {
  if (display_state.fullScreen) {
    full_screen_step(event);
  } else if (windowed_step(event)) {
    return;
  }
  common_step(event);
}

void display_set_event_hooks(const EventHooks& hooks) { display_state.hooks = hooks; }

void display_call_exit_hook() { call(display_state.hooks.on_exit); }

void display_reset_for_tests() {
  display_release_all();
  display_state = DisplayState{};
  mouse_x = 0;
  mouse_y = 0;
}
