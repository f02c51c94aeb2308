// win32_post: posts to another program's window the messages that a user's actions would
// send it, for checks that drive a program from outside (scripts/wine_check.sh). It lives with the
// back-end because it is a Windows program itself.
//   win32_post <title> syscommand <id>   WM_SYSCOMMAND with the id (a system-menu entry)
//   win32_post <title> drop <path>       WM_DROPFILES with a drop of one file, built in the
//                                        target's own memory as the shell would hand it over
//   win32_post <title> close             WM_CLOSE (the close box)
// The window is the top-level window with exactly that title. Exit 0 when posted, 1 when
// the window or the target's memory could not be had, 2 on bad usage. One thread; exits.
#include "platform/win32/internal.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fputs("usage: win32_post <title> syscommand <id> | drop <path> | close\n", stderr);
  return 2;
}

// DROPFILES, then the path in ANSI, then the empty name that ends the list.
std::vector<char> drop_block(const char* path) {
  DROPFILES header{};
  header.pFiles = sizeof(header);
  header.fWide = FALSE;
  std::vector<char> block(sizeof(header) + std::strlen(path) + 2, '\0');
  std::memcpy(block.data(), &header, sizeof(header));
  std::memcpy(block.data() + sizeof(header), path, std::strlen(path));
  return block;
}

// The drop's memory must be the target's: it reads and frees it (DragQueryFileA, DragFinish).
int post_drop(HWND window, const char* path) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  const KernelHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id));
  if (process.get() == nullptr) return 1;
  const std::vector<char> block = drop_block(path);
  void* remote = VirtualAllocEx(process.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote == nullptr) return 1;
  if (!WriteProcessMemory(process.get(), remote, block.data(), block.size(), nullptr)) return 1;
  return PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const HWND window = FindWindowA(nullptr, argv[1]);
  if (window == nullptr) {
    std::fprintf(stderr, "win32_post: no window titled %s\n", argv[1]);
    return 1;
  }
  const std::string command = argv[2];
  if (command == "syscommand" && argc == 4) {
    return PostMessageA(window, WM_SYSCOMMAND, WPARAM(std::strtoul(argv[3], nullptr, 0)), 0) ? 0 : 1;
  }
  if (command == "drop" && argc == 4) return post_drop(window, argv[3]);
  if (command == "close" && argc == 3) return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
  return usage();
}
