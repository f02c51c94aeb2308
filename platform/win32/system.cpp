// The Windows back-end's system services: MessageBoxA, the screen-saver switch
// (SystemParametersInfoA), opening a file for viewing through the shell (ShellExecuteA),
// whether a stream is a console, and ExitProcess. Main thread only.
#include "platform/win32/internal.h"

#include <objbase.h>
#include <shellapi.h>

#include <io.h>

#include <cstdio>

#include "platform/system.h"

int platform_message_box(PlatformWindow* owner, const char* text, const char* caption) {
  const HWND parent = owner != nullptr ? owner->hwnd : nullptr;
  return MessageBoxA(parent, text != nullptr ? text : "", caption != nullptr ? caption : "", MB_OK) != 0 ? 1 : 0;
}

void platform_screen_saver_enable(bool enable) {
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, enable ? TRUE : FALSE, nullptr, 0);
}

// The shell's "open" for the file's type, without waiting for the viewer. A type that the
// system has no program for (a plain-text log may have none) opens in Notepad. The shell may
// hand the work to extensions that need COM, so COM is started on this thread first (once;
// it stays up for the life of the process).
int platform_open_for_viewing(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  [[maybe_unused]] static const HRESULT com =
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto opened = [](const char* file, const char* parameters) {
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", file, parameters, nullptr, SW_SHOWNORMAL));
  };
  INT_PTR result = opened(path, nullptr);
  if (result == SE_ERR_NOASSOC) result = opened("notepad.exe", path);
  return result > 32 ? 1 : 0;
}

// A console's stream, not a file or a pipe: GetConsoleMode answers only for a console.
bool platform_stream_is_terminal(std::FILE* stream) {
  if (stream == nullptr) return false;
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void platform_exit_process(int code) {
  std::fflush(nullptr);
  ExitProcess(UINT(code));
}
