// The drop rule: which dropped files replace the music, which are inspected, which are ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/drop.h"

namespace {

// Records every routed drop in order, prefixed with the route that took it.
std::vector<std::string> g_routed;
int to_music(const char* path) {
  g_routed.push_back(std::string("module ") + path);
  return 1;
}
void to_inspection(const char* path) { g_routed.push_back(std::string("inspect ") + path); }

TEST(DropRule, TheThirdCharacterFromTheEndDecides) {
  struct Case {
    const char* name;
    DropTarget target;
  };
  const Case cases[] = {
      {"/music/song.xm", DropTarget::music},
      {"/music/SONG.XM", DropTarget::music},
      {"a.xz", DropTarget::music},
      {"/music/song.mod", DropTarget::inspection},
      {"/music/song.s3m", DropTarget::inspection},
      {"/music/README", DropTarget::inspection},
      {"/music/song.c", DropTarget::inspection},
      {"/music/song.it", DropTarget::ignored},
      {"/music/song.wm", DropTarget::ignored},
      {"ab", DropTarget::inspection},  // too short to have a two-character extension
      {"", DropTarget::inspection},
  };
  // Names shorter than three characters, the empty one included, go to inspection.
  for (const Case& c : cases) EXPECT_EQ(classify_dropped_name(c.name), c.target) << c.name;
}

TEST(DropRule, ADroppedModuleSwitchesTheMusicAndOtherFilesAreInspected) {
  g_routed.clear();
  // The music route comes first, then the inspection route.
  set_drop_routes({to_music, to_inspection});
  on_file_dropped("/tmp/tune.xm");
  on_file_dropped("/tmp/tune.s3m");
  on_file_dropped("/tmp/tune.it");
  // The .it file and the null path reach neither route.
  on_file_dropped(nullptr);
  EXPECT_EQ(g_routed, (std::vector<std::string>{"module /tmp/tune.xm", "inspect /tmp/tune.s3m"}));
  // With both routes empty, g_routed must stay at its two entries.
  set_drop_routes({});
  on_file_dropped("/tmp/tune.xm");  // no route: dropped silently
  EXPECT_EQ(g_routed.size(), 2u);
}

}  // namespace
