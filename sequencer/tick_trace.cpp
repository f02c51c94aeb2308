// Formats one tick of the sequencer as text.
#include "sequencer/tick_trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "module/channel.h"
#include "sequencer/tick_engine.h"

namespace {

// Appends formatted text at out[used], never past the end; returns the new length.
[[gnu::format(printf, 3, 4)]] std::size_t append(std::span<char> out, std::size_t used,
                                                const char* format, ...) {
  if (used + 1 >= out.size()) return used;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out.data() + used, out.size() - used, format, args);
  va_end(args);
  if (n < 0) return used;
  return std::min(used + static_cast<std::size_t>(n), out.size() - 1);
}

std::size_t append_channel(std::span<char> out, std::size_t used, int index, const Channel& c) {
  const Voice* v = c.voice;
  used = append(out, used, "  c%02d n%3d i%3d p%6d v%3d pan%4d ve%3d pe%3d fo%6d", index,
                c.note, c.instrument, c.period + c.periodDelta, c.volume + c.volumeDelta,
                c.panning, c.volEnvValue, c.panEnvValue, c.fadeoutVolume);
  if (v == nullptr) return append(out, used, " -> none\n");
  return append(out, used, " -> v%02d %s f%6d L%3d R%3d pos%u\n", v->index,
                v->sample != nullptr ? "on " : "off", v->frequency, v->leftLevel, v->rightLevel,
                v->position);
}

}  // namespace

std::size_t trace_tick(ModuleContext* context, std::span<char> out) {
  if (out.empty()) return 0;
  out[0] = '\0';
  // The row tick takes over a pending position before it reads the row, so the position is
  // read after the tick; the tick number before it.
  const int tick = context->tick;
  (context->tickFunction != nullptr ? context->tickFunction : player_tick)(context);
  std::size_t used =
      append(out, 0, "o%3d r%3d t%3d\n", context->orderPosition, context->row, tick);
  const int count = std::clamp<int>(context->channelCount, 0, kMaxChannels);
  for (int c = 0; c < count; c++) {
    used = append_channel(out, used, c, channels[static_cast<std::size_t>(c)]);
  }
  return used;
}
