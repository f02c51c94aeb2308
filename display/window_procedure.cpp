// The display's window procedure: platform events become the display's own actions (repaint,
// zoom, full-screen toggle, close) and calls of the game's ten hooks. Owns the hook table and
// mouse_x, mouse_y. Main thread only, inside display_update's pump and inside window creation,
// destruction and resizing.
#include <cstring>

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

struct EventHooks {
  KeyHook on_key_down = nullptr;
  KeyHook on_key_up = nullptr;
  ButtonHook on_button_down = nullptr;
  ButtonHook on_button_up = nullptr;
  NotifyHook on_window_change = nullptr;
  NotifyHook on_focus_lost = nullptr;
  NotifyHook on_mouse_move = nullptr;
  DropHook on_file_drop = nullptr;
  NotifyHook on_exit = nullptr;
  WheelHook on_wheel = nullptr;
};

EventHooks g_hooks;
SwitchModuleFn g_switch_module = nullptr;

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
  if (factor == 0 || g_display.window == nullptr) return;  // ids 1024 and 1032 would shrink it to nothing
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  platform_screen_size(&screen_width, &screen_height);
  const std::int32_t width = g_display.outerWidth * factor;
  const std::int32_t height = g_display.outerHeight * factor;
  platform_window_set_rect(g_display.window,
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
  if (event.kind == EventKind::activate_app) g_display.appActive = event.a != 0;
  if (event.kind == EventKind::set_cursor && g_display.window != nullptr) platform_window_hide_cursor(g_display.window);
}

// The pointer in framebuffer pixels. A client area of zero size (a full-screen window before its
// first size event) leaves the position as it was rather than divide by zero.
void move_pointer(std::int32_t x, std::int32_t y) {
  const DisplayState& d = g_display;
  if (d.clientWidth > 0 && d.clientHeight > 0) {
    mouse_x = static_cast<std::int32_t>(std::int64_t{x} * d.width / d.clientWidth);
    mouse_y = static_cast<std::int32_t>(std::int64_t{y} * d.height / d.clientHeight);
  }
  call(g_hooks.on_mouse_move);
}

void drop_file(const char* path) {
  if (path == nullptr) return;
  switch (classify_dropped_name(path)) {
    case DropTarget::file_drop_hook: call(g_hooks.on_file_drop, path); break;
    case DropTarget::switch_module: call(g_switch_module, path); break;
    case DropTarget::ignored: break;
  }
}

void key_down(std::int32_t key) {
  if ((key & 0xFF) == kEscape) return;
  if (key == kEnd) display_toggle_full_screen();
  if (is_byte(key)) call(g_hooks.on_key_down, key);
}

void common_step(const PlatformEvent& event) {
  switch (event.kind) {
    case EventKind::create:
    case EventKind::destroy:
    case EventKind::set_focus: call(g_hooks.on_window_change); break;
    case EventKind::kill_focus: call(g_hooks.on_focus_lost); break;
    case EventKind::size:
      g_display.clientWidth = event.a;
      g_display.clientHeight = event.b;
      break;
    case EventKind::close: display_close(1); break;
    case EventKind::key_down: key_down(event.a); break;
    case EventKind::key_up:
      if (is_byte(event.a)) call(g_hooks.on_key_up, event.a);
      break;
    case EventKind::pointer_move: move_pointer(event.a, event.b); break;
    case EventKind::button_down: call(g_hooks.on_button_down, button_number(event.a)); break;
    case EventKind::button_up: call(g_hooks.on_button_up, button_number(event.a)); break;
    case EventKind::wheel: call(g_hooks.on_wheel, event.a < 0 ? 1 : 0); break;
    case EventKind::drop: drop_file(event.path); break;
    default: break;
  }
}

}  // namespace

void display_window_procedure(const PlatformEvent& event) {
  if (g_display.fullScreen) {
    full_screen_step(event);
  } else if (windowed_step(event)) {
    return;
  }
  common_step(event);
}

DropTarget classify_dropped_name(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length < 3 || name[length - 3] != '.') return DropTarget::file_drop_hook;
  const char first = name[length - 2];
  return first == 'x' || first == 'X' ? DropTarget::switch_module : DropTarget::ignored;
}

void display_set_event_hooks(KeyHook on_key_down, KeyHook on_key_up, ButtonHook on_button_down,
                             ButtonHook on_button_up, NotifyHook on_window_change, NotifyHook on_focus_lost,
                             NotifyHook on_mouse_move, DropHook on_file_drop, NotifyHook on_exit,
                             WheelHook on_wheel) {
  g_hooks = {on_key_down, on_key_up,     on_button_down, on_button_up, on_window_change,
             on_focus_lost, on_mouse_move, on_file_drop,   on_exit,      on_wheel};
}

void display_set_module_switch(SwitchModuleFn switch_module) { g_switch_module = switch_module; }

void display_call_exit_hook() { call(g_hooks.on_exit); }

void display_reset_for_tests() {
  display_release_all();
  g_display = DisplayState{};
  g_hooks = EventHooks{};
  g_switch_module = nullptr;
  mouse_x = 0;
  mouse_y = 0;
}
