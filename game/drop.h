// What a file dropped on the window becomes: a module that replaces the music, or a file for
// the inspector, or nothing. The rule is the game's; the display reports every drop. Main thread.
#pragma once

#include <cstdint>

// The two places a dropped file can go. Start-up sets them (the music switch and the drop
// inspection); a null route drops such files silently.
struct DropRoutes {
  int (*music)(const char* path) = nullptr;
  void (*inspection)(const char* path) = nullptr;
};
void set_drop_routes(const DropRoutes& routes);

// The drop rule. A name whose third character from the end is a dot followed by x or X (a
// two-character extension such as .xm) is a module. Another two-character extension is
// ignored. Every other name (no extension, or one of one, three or more characters, or a name
// under three characters) goes to the inspection.
enum class DropTarget : std::uint8_t { music, inspection, ignored };
DropTarget classify_dropped_name(const char* name);

// The on_file_drop hook: sends the path where the rule says.
void on_file_dropped(const char* path);
