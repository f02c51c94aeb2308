// The drawing code's one state record, shared by its files: the current font and the dashed
// outline's phase. The framebuffer itself is exported from frame.h. Main thread only.
#pragma once

#include <cstdint>

#include "draw/text.h"

struct DrawState {
  const Font* font = nullptr;       // print_text's font; none at program start
  std::uint32_t dashPhase = 0;      // how far the outline's dashes have crawled
  std::uint32_t dashLastMove = 0;   // frame_time of their last move
};

extern DrawState draw_state;
