// The Windows back-end's window: a window class named after the title, one window, and its
// window procedure, which turns messages into PlatformEvent records. Create and size are
// handed to the display's handler at once from inside platform_window_create and
// platform_window_set_rect, destroy from platform_window_destroy; everything else is queued
// and pumped (PeekMessageA, TranslateMessage, DispatchMessageA) by
// platform_window_next_event. Owns the window, its class registration and the event ring.
// Main thread only.
#include "platform/win32/internal.h"

#include <shellapi.h>

#include <memory>

namespace {

constexpr DWORD kOverlappedStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kPopupStyle = WS_POPUP | WS_SYSMENU;

DWORD style_bits(WindowStyle style) { return style == WindowStyle::popup ? kPopupStyle : kOverlappedStyle; }

PlatformWindow* window_of(HWND hwnd) {
  return reinterpret_cast<PlatformWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void send(PlatformWindow* window, const PlatformEvent& event) {
  if (window->desc.handler != nullptr) window->desc.handler(event);
}

// The client size, sent at once inside create and set_rect, queued otherwise; only changes count.
void report_client_size(PlatformWindow* window) {
  RECT client{};
  if (!GetClientRect(window->hwnd, &client)) return;
  const std::int32_t width = client.right - client.left;
  const std::int32_t height = client.bottom - client.top;
  if (width == window->clientWidth && height == window->clientHeight) return;
  window->clientWidth = width;
  window->clientHeight = height;
  const PlatformEvent event{EventKind::size, width, height};
  if (window->reportNow) {
    send(window, event);
  } else {
    window->pending.push_back(event);
  }
}

// Only the first file of a drop counts. A name that does not fit the path buffer is not
// passed on cut short: the drop is ignored.
void queue_drop(PlatformWindow* window, HDROP drop) {
  std::array<char, PendingEvents::kPathCapacity> path{};
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  if (length > 0 && length < path.size() && DragQueryFileA(drop, 0, path.data(), UINT(path.size())) == length) {
    window->pending.push_back({EventKind::drop}).path = path;
  }
  DragFinish(drop);
}

// The messages that become events. True when the message is fully handled (the procedure
// returns 0); false sends it on to DefWindowProcA.
bool translate(PlatformWindow* window, UINT message, WPARAM wparam, LPARAM lparam) {
  PendingEvents& pending = window->pending;
  switch (message) {
    case WM_SIZE:
      if (window->created) report_client_size(window);
      return true;
    case WM_PAINT:  // DefWindowProcA validates the window
      if (!pending.holds(EventKind::paint)) pending.push_back({EventKind::paint});
      return false;
    case WM_SETFOCUS: pending.push_back({EventKind::set_focus}); return true;
    case WM_KILLFOCUS: pending.push_back({EventKind::kill_focus}); return true;
    case WM_ACTIVATEAPP: pending.push_back({EventKind::activate_app, wparam != 0 ? 1 : 0}); return true;
    case WM_CLOSE: pending.push_back({EventKind::close}); return true;
    case WM_KEYDOWN: pending.push_back({EventKind::key_down, std::int32_t(wparam)}); return true;
    case WM_KEYUP: pending.push_back({EventKind::key_up, std::int32_t(wparam)}); return true;
    case WM_MOUSEMOVE:  // x: the low word, unsigned; y: the high word, signed
      pending.push_back({EventKind::pointer_move, std::int32_t(lparam & 0xFFFF), std::int32_t(lparam) >> 16});
      return true;
    case WM_LBUTTONDOWN: pending.push_back({EventKind::button_down, kButtonLeft}); return true;
    case WM_MBUTTONDOWN: pending.push_back({EventKind::button_down, kButtonMiddle}); return true;
    case WM_RBUTTONDOWN: pending.push_back({EventKind::button_down, kButtonRight}); return true;
    case WM_LBUTTONUP: pending.push_back({EventKind::button_up, kButtonLeft}); return true;
    case WM_MBUTTONUP: pending.push_back({EventKind::button_up, kButtonMiddle}); return true;
    case WM_RBUTTONUP: pending.push_back({EventKind::button_up, kButtonRight}); return true;
    case WM_MOUSEWHEEL: pending.push_back({EventKind::wheel, GET_WHEEL_DELTA_WPARAM(wparam)}); return true;
    case WM_SETCURSOR:  // DefWindowProcA sets the class cursor (none for a full-screen popup)
      if (LOWORD(lparam) == HTCLIENT) pending.push_back({EventKind::set_cursor});
      return false;
    case WM_SYSCOMMAND:  // the program's own menu commands; the system's (0xF000 and up) go on
      if ((wparam & 0xFFF0) >= 0xF000) return false;
      pending.push_back({EventKind::system_command, std::int32_t(wparam)});
      return true;
    case WM_DROPFILES: queue_drop(window, reinterpret_cast<HDROP>(wparam)); return true;
    default: return false;
  }
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<PlatformWindow*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    window->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  PlatformWindow* window = window_of(hwnd);
  if (window != nullptr && translate(window, message, wparam, lparam)) return 0;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The class carries the procedure, the icon resource "IDI_MAIN" and the arrow for a framed
// window (none for full-screen). A class left over under the same name is replaced, so that
// each window gets the style and cursor of its own kind.
ATOM register_class(const PlatformWindow& window, HINSTANCE instance) {
  UnregisterClassA(window.title.c_str(), instance);
  WNDCLASSA window_class{};
  window_class.style = window.desc.style == WindowStyle::overlapped ? CS_HREDRAW | CS_VREDRAW : 0;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, "IDI_MAIN");
  window_class.hCursor = window.desc.arrowCursor ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
  window_class.lpszClassName = window.title.c_str();
  return RegisterClassA(&window_class);
}

}  // namespace

// >>event ring

bool PendingEvents::holds(EventKind kind) const {
  for (std::size_t i = 0; i < count_; ++i)
    if (slots_[(first_ + i) % slots_.size()].event.kind == kind) return true;
  return false;
}

PendingEvents::Slot& PendingEvents::push_back(const PlatformEvent& event) {
  if (count_ == slots_.size()) {
    first_ = (first_ + 1) % slots_.size();
    --count_;
  }
  Slot& slot = slots_[(first_ + count_) % slots_.size()];
  ++count_;
  slot.event = event;
  slot.path[0] = '\0';
  return slot;
}

void PendingEvents::pop_front(PlatformEvent* event, std::array<char, kPathCapacity>& path) {
  const Slot& slot = slots_[first_];
  *event = slot.event;
  if (event->kind == EventKind::drop) path = slot.path;
  first_ = (first_ + 1) % slots_.size();
  --count_;
}

// >>interface

Win32State& win32_state() {
  static Win32State state;
  return state;
}

PlatformWindow* platform_window_create(const WindowDesc& desc) {
  Win32State& state = win32_state();
  if (state.window != nullptr) return nullptr;
  auto window = std::make_unique<PlatformWindow>();
  window->title = desc.title != nullptr ? desc.title : "";
  window->desc = desc;
  window->desc.title = window->title.c_str();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  window->windowClass = register_class(*window, instance);  // a failure does not stop the open

  window->reportNow = true;
  const HWND hwnd = CreateWindowExA(0, window->title.c_str(), window->title.c_str(), style_bits(desc.style),
                                    desc.outer.x, desc.outer.y, desc.outer.width, desc.outer.height, nullptr,
                                    nullptr, instance, window.get());
  if (hwnd == nullptr) return nullptr;
  state.window = window.get();
  send(window.get(), {EventKind::create});
  window->created = true;
  if (desc.show) ShowWindow(hwnd, SW_SHOWNORMAL);
  report_client_size(window.get());
  window->reportNow = false;
  return window.release();
}

PlatformWindow::~PlatformWindow() {
  if (hwnd != nullptr) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);  // its last messages (focus, activation) are not ours
    DestroyWindow(hwnd);
  }
  if (windowClass != 0) UnregisterClassA(title.c_str(), GetModuleHandleA(nullptr));
}

void platform_window_destroy(PlatformWindow* window) {
  if (window == nullptr) return;
  send(window, {EventKind::destroy});
  Win32State& state = win32_state();
  if (state.window == window) state.window = nullptr;
  delete window;
}

int platform_window_next_event(PlatformWindow* window, PlatformEvent* event) {
  if (window == nullptr) return 0;
  MSG message;
  while (window->pending.empty() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (window->pending.empty()) return 0;
  window->pending.pop_front(event, window->dropPath);
  if (event->kind == EventKind::drop) event->path = window->dropPath.data();
  return 1;
}

WindowRect platform_window_frame_for_client(WindowStyle style, std::int32_t client_width,
                                            std::int32_t client_height) {
  RECT rect{0, 0, client_width, client_height};
  AdjustWindowRect(&rect, style_bits(style), FALSE);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void platform_screen_size(std::int32_t* width, std::int32_t* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}

void platform_window_set_rect(PlatformWindow* window, const WindowRect& outer) {
  if (window == nullptr) return;
  window->reportNow = true;
  SetWindowPos(window->hwnd, nullptr, outer.x, outer.y, outer.width, outer.height, SWP_NOZORDER);
  report_client_size(window);
  window->reportNow = false;
}

void platform_window_add_menu_command(PlatformWindow* window, std::int32_t id, const char* text) {
  if (window == nullptr) return;
  const HMENU menu = GetSystemMenu(window->hwnd, FALSE);
  if (menu != nullptr) AppendMenuA(menu, MF_STRING, UINT_PTR(id), text != nullptr ? text : "");
}

void platform_window_accept_drops(PlatformWindow* window, bool accept) {
  if (window != nullptr) DragAcceptFiles(window->hwnd, accept ? TRUE : FALSE);
}

void platform_window_hide_cursor(PlatformWindow*) { SetCursor(nullptr); }

void win32_window_queue(PlatformWindow* window, const PlatformEvent& event) {
  if (window != nullptr) window->pending.push_back(event);
}
