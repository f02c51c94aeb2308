// The game's spine: start-up and the endless frame loop.
//
// Owns the framebuffer's pixel storage (allocated once, never freed, room for 640 x 480).
// Every step runs on the main thread; the process ends inside display_close when the window
// is closed, never by returning from the frame loop.
#include "game/startup.h"

#include <array>
#include <cstdio>

#include "display/display.h"
#include "display/events.h"
#include "draw/frame.h"
#include "diag/log.h"
#include "diag/s3m_inspect.h"
#include "game/archive_pick.h"
#include "game/board.h"
#include "game/drop.h"
#include "game/loading_frame.h"
#include "game/music.h"
#include "game/pictures.h"
#include "game/random.h"
#include "game/render.h"
#include "platform/clock.h"

namespace {

constexpr const char* kTitle = "[Quorrbal]";

// The first two values of the unseeded generator, mixed with two clock readings. A zero divisor
// (a rand() of 0, or a tick count of 0 right after boot) leaves the dividend as it is.
void seed_random_generator() {
  const int r1 = game_rand();
  const int r2 = game_rand();
  const int a = r2 != 0 ? r1 % r2 : r1;
  const std::uint32_t t1 = platform_tick_count();
  const std::uint32_t b = t1 != 0 ? static_cast<std::uint32_t>(a) % t1 : static_cast<std::uint32_t>(a);
  const std::uint32_t t2 = platform_tick_count();
  game_srand(b + t2);
}

void allocate_framebuffer() {
  static std::array<std::uint32_t, kFramebufferCapacityPixels> storage{};
  framebuffer_pixels = storage.data();
  refresh_framebuffer_geometry();
}


void tell_display_failure() {
  std::fprintf(stderr, "%s\n", kDisplayFailureText);
  display_message_box(kDisplayFailureText, kDisplayFailureCaption);
}

[[noreturn]] void run_frame_loop() {
  for (;;) run_frame();
}

}  // namespace

EventHooks game_event_hooks() {
  EventHooks hooks;
  hooks.on_button_down = on_new_puzzle_click;
  hooks.on_file_drop = on_file_dropped;
  hooks.on_exit = stop_music;
  hooks.on_wheel = on_digit_wheel;
  return hooks;
}

int run_frame() {
  frame_time = platform_tick_count();
  compose_frame();
  return display_update(framebuffer_pixels);
}

int file_exists(const char* path) {
  if (path == nullptr) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

int game_startup() {
  const int archive_exists = file_exists(kDataArchive);
  seed_random_generator();
  const LoadedModule picked = pick_archive_member(archive_exists);
  allocate_framebuffer();
  install_window_icon();
  if (!display_open(kTitle, &framebuffer_width, &framebuffer_height)) return 0;
  display_set_event_hooks(game_event_hooks());
  set_drop_routes({switch_module, inspect_dropped_file});
  start_embedded_music(picked);
  return 1;
}

int game_main() {
  if (!game_startup()) {
    tell_display_failure();
    return 1;
  }
  prepare_game_images();
  show_loading_frame();
  log_clear();  // an empty debug log for this run
  prepare_game_board();
  run_frame_loop();
}
