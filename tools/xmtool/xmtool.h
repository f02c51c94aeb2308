// The module tool's modes and the helpers they share.
//
// xmtool loads one XM file through the player's own loader and hands the context to a mode.
// A mode lives in its own file and registers itself with a static ModeRegistration;
// main() lists the registered modes in --help and runs the one asked for ("dump" by default).
// Runs on the main thread; --play also starts the player's output thread.
#pragma once

#include <cstdio>
#include <string>

#include "module/module.h"

// What the command line asked for besides the mode.
struct ToolOptions {
  std::string path;          // the module
  std::string output;        // --out FILE (render: the WAV file; default: the module's name + .wav)
  double seconds = 0;        // --seconds N: how long to render or play; 0: until the song wraps
};

struct ToolMode {
  const char* name;   // the option is --<name>
  const char* help;   // one line for --help
  // Prints to out; returns the process exit code. The context is the tool's own, loaded for
  // this one run: a mode may play it (the position and voice state change).
  int (*run)(ModuleContext& context, const ToolOptions& options, std::FILE* out);
};

// Define one at namespace scope in a mode's file: static ModeRegistration r{mode};
struct ModeRegistration {
  explicit ModeRegistration(const ToolMode& mode);
};

// Tracker notation: "C-4", "C#4", "===" (key-off), "..." (none).
std::string note_name(std::uint8_t note);
// One cell as "C-4 01 40 F06"; empty fields as dots.
std::string cell_text(const PatternCell& cell);

// Makes the context's tick function note when the song goes back to an earlier order (the end
// of one pass, or a loop made with a position jump). song_wrapped() says whether it has since
// watch_for_wrap; any thread may ask (--play's ticks run on the output thread).
void watch_for_wrap(ModuleContext& context);
bool song_wrapped();

// Ten minutes: the most a render or a play takes when no time is given and the song never wraps.
inline constexpr double kLongestSongSeconds = 600;
