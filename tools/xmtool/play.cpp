// The --play mode: the module on the desktop's sound device through the player's real output
// thread, showing order, row, time and how the output keeps up (late blocks, the thread's
// priority), until the song wraps, the time asked has been played or Ctrl+C, which fades the
// music out as closing the game does. At the end it says how much was played and how many
// blocks came late.
#include <algorithm>
#include <csignal>
#include <cstdio>

#include "base/output_format.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "player/player.h"
#include "tools/xmtool/xmtool.h"

namespace {

constexpr std::uint32_t kShowEveryMs = 50;
constexpr std::uint32_t kRingMs = 130;  // what is still in the ring when the mixer wraps
constexpr std::uint32_t kAfterFadeMs = 200;

volatile std::sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

const char* priority_name(ThreadPriority kind) {
  switch (kind) {
    case ThreadPriority::realtime: return "real-time";
    case ThreadPriority::raised: return "raised";
    case ThreadPriority::normal: return "normal";
    case ThreadPriority::pending: break;
  }
  return "not yet known";
}

void show_position(const ModuleContext& context, bool terminal) {
  const std::int32_t ms = player_heard_time();
  const PlayerHealth health = player_health();
  std::fprintf(stdout, "%sorder %3d/%-3d row %3d  %2d:%02d.%d  late blocks %llu  priority %s %d%s", terminal ? "\r" : "",
               player_heard_order(1), static_cast<int>(context.songLength), player_heard_row(1), ms / 60000,
               ms / 1000 % 60, ms / 100 % 10, static_cast<unsigned long long>(health.lateBlocks),
               priority_name(health.priority.kind), static_cast<int>(health.priority.level), terminal ? "" : "\n");
  std::fflush(stdout);
}

void show_summary() {
  const PlayerHealth health = player_health();
  std::fprintf(stdout, "played %llu frames (%.3f s), %llu late blocks, output thread priority %s %d\n",
               static_cast<unsigned long long>(health.framesPlayed),
               static_cast<double>(health.framesPlayed) / kOutputRate, static_cast<unsigned long long>(health.lateBlocks),
               priority_name(health.priority.kind), static_cast<int>(health.priority.level));
}

// Milliseconds until the device will have played `frames` (0 once it has).
std::uint32_t ms_until_played(std::uint64_t frames) {
  const std::uint64_t played = player_health().framesPlayed;
  if (played >= frames) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((frames - played) * 1000 / kOutputRate + 1, kShowEveryMs));
}

int run_play(ModuleContext& context, const ToolOptions& options, std::FILE*) {
  std::signal(SIGINT, on_interrupt);
  watch_for_wrap(context);
  if (!player_start(&context)) {
    std::fprintf(stderr, "xmtool: no sound device could be opened\n");
    return 1;
  }
  const double seconds = options.seconds > 0 ? options.seconds : kLongestSongSeconds;
  const auto frames = static_cast<std::uint64_t>(seconds * kOutputRate + 0.5);
  const bool terminal = platform_stream_is_terminal(stdout);
  std::uint32_t shown = 0;
  for (std::uint32_t wait = ms_until_played(frames); !interrupted && !song_wrapped() && wait > 0; wait = ms_until_played(frames)) {
    platform_sleep(wait);
    if (terminal || (shown += wait) % 1000 < wait) show_position(context, terminal);
  }
  if (interrupted) {
    player_fade_out_and_wait();
    platform_sleep(kAfterFadeMs);
  } else if (song_wrapped()) {
    platform_sleep(kRingMs);
  }
  if (terminal) std::fputc('\n', stdout);
  show_summary();
  player_stop(&context);
  return 0;
}

const ToolMode kPlay{"play", "play the song on the sound device (Ctrl+C fades it out)", run_play};
const ModeRegistration kRegistration{kPlay};

}  // namespace
