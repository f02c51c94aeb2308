// The --ticks mode: plays the module through the sequencer and
// prints every tick (order, row, tick, and per channel the note, instrument, period, volume,
// panning, envelope values, fade-out and the voice it drives; see sequencer/tick_trace.h).
// It stops when the song jumps back to an earlier order (the end of one pass, or a loop made
// with a position jump) or after ten minutes of song time.
#include <vector>

#include "player/player.h"
#include "sequencer/tick_engine.h"
#include "sequencer/tick_trace.h"
#include "tools/xmtool/xmtool.h"

namespace {

constexpr std::int64_t kMostFrames = std::int64_t{10} * 60 * kOutputRate;

int run_ticks(ModuleContext& context, const ToolOptions&, std::FILE* out) {
  reset_playing_state(&context, 0);
  std::vector<char> text(kTickTraceCapacity);
  std::int32_t last_order = 0;
  for (std::int64_t frames = 0; frames < kMostFrames; frames += context.framesPerTick) {
    const bool row_tick = context.tick == 0;
    const std::size_t length = trace_tick(&context, text);
    if (row_tick && context.orderPosition < last_order) break;
    last_order = context.orderPosition;
    std::fwrite(text.data(), 1, length, out);
  }
  return 0;
}

const ToolMode kTicks{"ticks", "play the song once through the sequencer and print every tick",
                        run_ticks};
const ModeRegistration kRegistration{kTicks};

}  // namespace
