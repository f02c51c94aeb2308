// Lines and the crawling dashed outline (see line.h). Main thread only.
#include "draw/line.h"

#include <algorithm>
#include <cstdlib>

#include "draw/frame.h"
#include "draw/internal.h"

namespace {

// The framebuffer as rows and columns; every write goes through put().
struct Canvas : FrameTarget {
  bool open() { return current_frame_target(*this); }

  void put(std::int64_t x, std::int64_t y, std::uint32_t colour) const {
    if (x < 0 || x >= width || y < 0) return;
    const std::int64_t at = y * width + x;
    if (at < count) pixels[at] = colour;
  }
};

// The horizontal steps a line may take before it leaves the side it is aimed at.
struct Budget {
  bool limited = false;
  std::int64_t left = 0;

  bool take() {
    if (!limited) return true;
    if (left <= 0) return false;
    --left;
    return true;
  }
};

}  // namespace

void draw_line(int x0, int y0, int x1, int y1, std::span<const std::uint32_t> colours) {
  Canvas canvas;
  if (!canvas.open() || colours.empty()) return;
  Budget budget;
  if (x1 < 0) budget = {true, x0};
  else if (x1 > canvas.width - 1) budget = {true, canvas.width - 1 - x0};

  const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
  const std::int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const std::int64_t ax = std::abs(dx), ay = std::abs(dy);
  std::int64_t x = x0, y = y0;
  std::size_t next = 0;
  canvas.put(x, y, colours[next++]);

  if (ax > ay) {
    std::int64_t err = ax >> 1;
    for (std::int64_t i = 0; i < ax && next < colours.size(); ++i) {
      x += sx;
      if (!budget.take()) return;
      err += ay;
      if (err >= ax) {
        err -= ax;
        y += sy;
      }
      canvas.put(x, y, colours[next++]);
    }
  } else {
    std::int64_t err = ay >> 1;
    for (std::int64_t i = 0; i < ay && next < colours.size(); ++i) {
      y += sy;
      err += ax;
      if (err >= ay) {
        err -= ay;
        x += sx;
        if (!budget.take()) return;
      }
      canvas.put(x, y, colours[next++]);
    }
  }
}

void draw_run(int x, int y, int step, std::span<const std::uint32_t> colours) {
  Canvas canvas;
  if (!canvas.open() || (step != 1 && step != -1)) return;
  std::int64_t at = x;
  for (const std::uint32_t colour : colours) {
    canvas.put(at, y, colour);
    at += step;
  }
}

namespace {

// The dash colour of walk pixel i: the counter starts at the phase and is raised before
// every pixel, wrapping to 0 (colour a) when it reaches the period.
struct Dashes {
  std::int64_t first = 0;  // counter value at walk pixel 0
  std::int64_t period = 0;
  std::int64_t lengthA = 0;
  std::uint32_t colourA = 0, colourB = 0;

  std::uint32_t colour(std::int64_t i) const {
    if (period <= 0) return colourA;
    const std::int64_t k = (first + i) % period;
    return k < lengthA ? colourA : colourB;
  }
};

// Draws count pixels of the walk from (x, y) in direction (step_x, step_y), the first of
// them walk pixel base; only the part inside the framebuffer is visited.
void walk_edge(const Canvas& canvas, const Dashes& dashes, std::int64_t base, std::int64_t x,
               std::int64_t y, int step_x, int step_y, std::int64_t count) {
  std::int64_t begin = 0, end = count;
  const auto clip = [&](std::int64_t start, int step, std::int64_t limit) {
    if (step > 0) {
      begin = std::max(begin, -start);
      end = std::min(end, limit - start);
    } else if (step < 0) {
      begin = std::max(begin, start - (limit - 1));
      end = std::min(end, start + 1);
    } else if (start < 0 || start >= limit) {
      end = begin;
    }
  };
  clip(x, step_x, canvas.width);
  clip(y, step_y, canvas.count / canvas.width + 1);
  for (std::int64_t t = begin; t < end; ++t)
    canvas.put(x + t * step_x, y + t * step_y, dashes.colour(base + t));
}

}  // namespace

void draw_dashed_outline(int x0, int y0, int x1, int y1, int length_a, int length_b,
                         std::uint32_t colour_a, std::uint32_t colour_b, std::uint32_t interval_ms) {
  const std::int64_t period = std::int64_t{length_a} + length_b;
  if (frame_time - draw_state.dashLastMove > interval_ms) {
    draw_state.dashPhase = period > 0 && draw_state.dashPhase + 1 >= period ? 0 : draw_state.dashPhase + 1;
    draw_state.dashLastMove = frame_time;
  }
  Canvas canvas;
  if (!canvas.open()) return;

  Dashes dashes{0, period, length_a, colour_a, colour_b};
  if (period > 0) dashes.first = (std::int64_t{draw_state.dashPhase} + 1) % period;
  const std::int64_t w = std::abs(std::int64_t{x1} - x0), h = std::abs(std::int64_t{y1} - y0);
  const std::int64_t right = std::int64_t{x0} + w, bottom = std::int64_t{y0} + h - 1;
  walk_edge(canvas, dashes, 0, x0, y0, 1, 0, w + 1);                                  // top
  walk_edge(canvas, dashes, w + 1, right, std::int64_t{y0} + 1, 0, 1, h - 1);         // right
  walk_edge(canvas, dashes, w + h, right - 1, bottom, -1, 0, w);                      // bottom
  walk_edge(canvas, dashes, 2 * w + h, x0, std::int64_t{y0} + h - 2, 0, -1, h - 2);   // left
}

void reset_dash_state() {
  draw_state.dashPhase = 0;
  draw_state.dashLastMove = 0;
}
