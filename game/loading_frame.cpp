// The window icon hand-over and the loading frame (see loading_frame.h). Main thread.
#include "game/loading_frame.h"

#include "display/display.h"
#include "draw/frame.h"
#include "draw/text.h"
#include "game/pictures.h"

void install_window_icon() { display_set_icon(window_icon_pixels().data(), kWindowIconTransparentKey); }

void show_loading_frame() {
  fill_background();
  print_text(-1, -1, ".. loading ..");
  display_update(framebuffer_pixels);
}
