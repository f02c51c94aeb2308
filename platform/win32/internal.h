// The Windows back-end's records, shared by its files. Private to platform/win32: the only
// place in the program that includes a Windows header. Its files include it before any other
// Windows header (shellapi.h, ddraw.h and mmsystem.h need windows.h first).
//
// What the back-end implements: the window with its message loop (window.cpp), presentation
// through DirectDraw loaded at run time (present.cpp), the looping wave device over the
// multimedia library's waveOut (wave_out.cpp), threads (thread.cpp), the clock (clock.cpp)
// and the system services (system.cpp). OS objects are held by the owning records below and
// given back in their destructors. Main thread, except where a file says otherwise.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window.h"

// >>owners

// One reference to a COM object (the DirectDraw objects), released when the owner goes.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(Interface* object) : object_(object) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() { reset(nullptr); }
  // Releases the reference held and takes over object's.
  void reset(Interface* object) {
    if (object_ != nullptr) object_->Release();
    object_ = object;
  }
  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  Interface* object_ = nullptr;
};

// A library loaded at run time, freed when the owner goes.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* name) : module_(LoadLibraryA(name)) {}
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// A kernel handle (a thread), closed when the owner goes.
class KernelHandle {
 public:
  KernelHandle() = default;
  explicit KernelHandle(HANDLE handle) : handle_(handle) {}
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  ~KernelHandle() { reset(nullptr); }
  void reset(HANDLE handle) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// >>window

// The events that the window procedure queues between two pumps, in a fixed ring, so that
// pumping never allocates. A drop carries its path in its slot. When full, the oldest goes.
class PendingEvents {
 public:
  static constexpr std::size_t kPathCapacity = MAX_PATH;
  struct Slot {
    PlatformEvent event{EventKind::paint};
    std::array<char, kPathCapacity> path{};
  };

  bool empty() const { return count_ == 0; }
  bool holds(EventKind kind) const;
  Slot& push_back(const PlatformEvent& event);
  // Moves the oldest event into *event and its path into path (drops only).
  void pop_front(PlatformEvent* event, std::array<char, kPathCapacity>& path);
  void clear() { count_ = 0; }

 private:
  std::array<Slot, 64> slots_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// The window and its class: the record owns both and gives them back when it goes (the
// window first; its procedure no longer reaches the record while it is being destroyed).
struct PlatformWindow {
  PlatformWindow() = default;
  PlatformWindow(const PlatformWindow&) = delete;
  PlatformWindow& operator=(const PlatformWindow&) = delete;
  ~PlatformWindow();

  HWND hwnd = nullptr;  // set by the procedure on the window's first message
  WindowDesc desc;
  std::string title;  // also the window class's name
  ATOM windowClass = 0;
  std::int32_t clientWidth = -1;
  std::int32_t clientHeight = -1;
  bool created = false;    // the create event has been sent
  bool reportNow = false;  // inside create or set_rect: a size change goes to the handler at once
  PendingEvents pending;
  std::array<char, PendingEvents::kPathCapacity> dropPath{};  // the path of the drop being handled
};

// The back-end's one state record.
struct Win32State {
  PlatformWindow* window = nullptr;  // the one open window
};
Win32State& win32_state();

// The presenter, when a window takes the whole screen: the program is the active one now.
void win32_window_queue(PlatformWindow* window, const PlatformEvent& event);
