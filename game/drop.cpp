// The drop rule and its routes (see drop.h). Main thread only.
#include "game/drop.h"

#include <cstring>

#include "game/internal.h"

void set_drop_routes(const DropRoutes& routes) { game_state.dropRoutes = routes; }

DropTarget classify_dropped_name(const char* name) {
  const std::size_t length = std::strlen(name);
  // Names shorter than three characters, or without a dot third from the end, go to the
  // inspection: "a.bin" and "ab" both do.
  if (length < 3 || name[length - 3] != '.') return DropTarget::inspection;
  const char first = name[length - 2];
  // Only the first extension character is tested, so "song.xm" and "a.xz" both count as music,
  // while "pic.gz" is ignored.
  return first == 'x' || first == 'X' ? DropTarget::music : DropTarget::ignored;
}

void on_file_dropped(const char* path) {
  if (path == nullptr) return;
  const DropRoutes& routes = game_state.dropRoutes;
  switch (classify_dropped_name(path)) {
    case DropTarget::music:
      if (routes.music != nullptr) routes.music(path);
      break;
    case DropTarget::inspection:
      if (routes.inspection != nullptr) routes.inspection(path);
      break;
    case DropTarget::ignored: break;
  }
}
