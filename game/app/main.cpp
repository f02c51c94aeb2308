// The process entry: everything happens in game_main, which returns only when start-up failed.
// The game takes no arguments; --help and --version answer and end, anything else is a usage
// error (exit 2), so that a mistyped command does not open a window.
#include <cstdio>
#include <cstring>

#include "base/version.h"
#include "game/startup.h"

namespace {

void print_help(std::FILE* out) {
  std::fputs("usage: quorrbal [--help | --version]\n"
             "A Sudoku played with the mouse alone, with tracker music behind it.\n"
             "  point at a cell to select it; the wheel away from you steps its digit up,\n"
             "  towards you down to empty; the button in the top left corner makes a new puzzle\n"
             "  End: window / full-screen   Ctrl+1, Ctrl+2: zoom 1 x 1, 2 x 2   Escape: nothing\n"
             "  drop an .xm module on the window to play it; drop any other file and it is\n"
             "  described in ./debug.log, which then opens\n"
             "The game plays a piece from ./tavoro.rar when the file is in its working folder and\n"
             "writes ./debug.log there. Installed, the command quorrbal starts it in\n"
             "${XDG_STATE_HOME:-~/.local/state}/quorrbal/, with a link to the installed tavoro.rar.\n"
             "  --help     this text\n"
             "  --version  the version\n"
             "Exit status: 0 the window was closed, 1 no display to show the game on, 2 usage.\n",
             out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return game_main();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    print_help(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorrbal %s\n", quorrbal_version());
    return 0;
  }
  std::fprintf(stderr, "quorrbal: unexpected argument %s\n", argv[1]);
  print_help(stderr);
  return 2;
}
