// The song-wrap watch that --render and --play stop at (see xmtool.h).
#include <atomic>

#include "sequencer/tick_engine.h"
#include "tools/xmtool/xmtool.h"

namespace {

std::atomic<bool> wrapped{false};

void watched_tick(ModuleContext* context) {
  const std::int32_t before = context->orderPosition;
  player_tick(context);
  if (context->orderPosition < before) wrapped.store(true, std::memory_order_relaxed);
}

}  // namespace

void watch_for_wrap(ModuleContext& context) {
  wrapped.store(false, std::memory_order_relaxed);
  context.tickFunction = watched_tick;
}

bool song_wrapped() { return wrapped.load(std::memory_order_relaxed); }
