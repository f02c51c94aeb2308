// The --play mode: the module on the desktop's sound device through the player's real output
// thread, showing order, row and time, until the song wraps, the time asked has passed or
// Ctrl+C, which fades the music out as closing the game does.
#include <csignal>
#include <cstdio>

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

void show_position(const ModuleContext& context, bool terminal) {
  const std::int32_t ms = player_heard_time();
  std::fprintf(stdout, "%sorder %3d/%-3d row %3d  %2d:%02d.%d%s", terminal ? "\r" : "", player_heard_order(1),
               static_cast<int>(context.songLength), player_heard_row(1), ms / 60000, ms / 1000 % 60, ms / 100 % 10,
               terminal ? "" : "\n");
  std::fflush(stdout);
}

int run_play(ModuleContext& context, const ToolOptions& options, std::FILE*) {
  std::signal(SIGINT, on_interrupt);
  watch_for_wrap(context);
  if (!player_start(&context)) {
    std::fprintf(stderr, "xmtool: no sound device could be opened\n");
    return 1;
  }
  const double limit = options.seconds > 0 ? options.seconds : kLongestSongSeconds;
  const bool terminal = platform_stream_is_terminal(stdout);
  std::uint32_t shown = 0;
  while (!interrupted && !song_wrapped() && player_heard_time() < limit * 1000) {
    platform_sleep(kShowEveryMs);
    if (terminal || (shown += kShowEveryMs) % 1000 < kShowEveryMs) show_position(context, terminal);
  }
  if (interrupted) {
    player_fade_out_and_wait();
    platform_sleep(kAfterFadeMs);
  } else if (song_wrapped()) {
    platform_sleep(kRingMs);
  }
  if (terminal) std::fputc('\n', stdout);
  player_stop(&context);
  return 0;
}

const ToolMode kPlay{"play", "play the song on the sound device (Ctrl+C fades it out)", run_play};
const ModeRegistration kRegistration{kPlay};

}  // namespace
