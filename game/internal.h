// The game's one state record, shared by its files (and read by its tests): the selection under
// the pointer, the scope, the grid's colour runs and the cursor, the random source, the routes
// of dropped files and the music. The board's own arrays are exported from board.h. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "audio/mixer.h"
#include "draw/animation.h"
#include "game/board.h"
#include "game/drop.h"
#include "game/music.h"
#include "game/random.h"
#include "game/scope.h"

// The cell the pointer selects and the cell the hint marks describe.
struct Selection {
  std::int32_t lastX = 0, lastY = 0;  // the pointer position last turned into a cell
  std::int32_t column = 0, row = 0;   // 0..8
  std::int32_t boxColumn = 0, boxRow = 0;  // 0..2
  // The cell the hint marks were last computed for; out of range at first, so that the first
  // selection always computes them.
  std::int32_t hintColumn = 15, hintRow = 15;
};

// The scope's sampling step, recomputed whenever the framebuffer width or the block's length
// changes.
struct ScopeStep {
  std::int32_t step = 0;          // 16.16 frames per row
  std::int32_t width = 0;         // the framebuffer width the step was computed for
  std::size_t valueCount = 0;     // the block length it was computed for
};

// The music hookup's state: the stream the player reads through, the module data loaded at run
// time (an archive member or a dropped file, a block of the global allocation registry) and
// the context that plays.
struct MusicState {
  MemoryStream stream{0, 0, nullptr};
  LoadedModule buffer;
  ModuleContext* current = nullptr;
};

struct GameState {
  std::int32_t selectedCell = kNoCellSelected;  // 0..80 once the pointer has entered the board
  Selection selection;
  std::int32_t hintsDirty = 0;  // 1: recompute the hint marks at the next frame

  std::array<std::uint32_t, kScopePaletteSize> scopePalette{};
  ScopeStep scope;
  std::array<std::int16_t, 2 * kBlockFrames> scopeBlock{};  // this frame's copy of the last block

  // The grid's colour runs: grey for the lines between boxes, black between cells. Each run
  // covers the longest line (181 pixels) with room to spare; the display ignores the top byte.
  std::array<std::uint32_t, 256> thickRun{};
  std::array<std::uint32_t, 256> thinRun{};
  Animation* cursor = nullptr;  // made once, never freed

  RandomSource randomSource = nullptr;  // null: the C library's rand()
  DropRoutes dropRoutes;
  MusicState music;
};

extern GameState game_state;
