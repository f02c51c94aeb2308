// Lines and the crawling dashed outline, drawn straight into the framebuffer of draw/frame.h.
//
// The dash phase lives in the drawing state record (draw/internal.h), one for every outline.
// No routine here writes outside the framebuffer: pixels that fall outside are skipped.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

// Draws the line from (x0, y0) to (x1, y1), both end points included, max(|dx|, |dy|) + 1
// pixels; pixel k takes colours[k]. The line stops early when the colours run out, and the
// horizontal steps are budgeted so that a line aimed off the left or right edge stops at
// that edge. The board draws its grid with it.
void draw_line(int x0, int y0, int x1, int y1, std::span<const std::uint32_t> colours);

// Writes colours[k] to the pixel (x + k x step, y) for k = 0 .. colours.size() - 1, with step 1
// (rightwards) or -1 (leftwards). The scope draws its bars with it.
void draw_run(int x, int y, int step, std::span<const std::uint32_t> colours);

// Draws the outline walked clockwise from (x0, y0) over the rows y0 .. y1 - 1 and the columns
// x0 .. x1: dashes of length_a pixels of colour_a and length_b of colour_b. The dashes move
// one pixel along the walk when more than interval_ms have passed (by frame_time) since their
// last move; at most one move per call. The board draws the selected box's outline with it,
// once per frame.
void draw_dashed_outline(int x0, int y0, int x1, int y1, int length_a, int length_b,
                         std::uint32_t colour_a, std::uint32_t colour_b, std::uint32_t interval_ms);

// Puts the dash phase and the time of its last move back to 0, as at program start. Tests.
void reset_dash_state();
