// The module tool's modes and the printing helpers they share.
//
// xmdump loads one XM file through the player's own loader and hands the context to a mode.
// A mode lives in its own file and registers itself with a static XmdumpModeRegistration;
// main() lists the registered modes in --help and runs the one asked for ("dump" by default).
// Single-threaded command-line tool.
#pragma once

#include <cstdio>
#include <string>

#include "module/module.h"

struct XmdumpMode {
  const char* name;   // the option is --<name>
  const char* help;   // one line for --help
  // Prints to out; returns the process exit code. The context is the tool's own, loaded for
  // this one run: a mode may play it (the position and voice state change).
  int (*run)(ModuleContext& context, const std::string& path, std::FILE* out);
};

// Define one at namespace scope in a mode's file: static XmdumpModeRegistration r{mode};
struct XmdumpModeRegistration {
  explicit XmdumpModeRegistration(const XmdumpMode& mode);
};

// Tracker notation: "C-4", "C#4", "===" (key-off), "..." (none).
std::string note_name(std::uint8_t note);
// One cell as "C-4 01 40 F06"; empty fields as dots.
std::string cell_text(const PatternCell& cell);
