// picture_sheet: renders the game's pictures (the three fonts, the nine cursor frames, the
// new-puzzle button, the window icon) with the game's own drawing code onto the background
// gradient, and writes the frame as a binary PPM to the path given (default pictures.ppm).
// A developer's tool; runs on its own main thread and exits.
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/frame.h"
#include "draw/image.h"
#include "draw/text.h"
#include "game/pictures.h"

namespace {

void draw_font_rows(int font, int y) {
  // Two rows of the 91 characters, then the digits at the board's double size.
  for (int i = 0; i < kFontGlyphCount; ++i)
    draw_image(game_pictures().fonts[font][i], 8 + (i % 46) * 8, y + (i / 46) * 10);
  for (int d = 1; d <= 9; ++d) draw_image_2x(game_pictures().fonts[font]['0' + d - kFontFirstCharacter], 8 + (d - 1) * 20, y + 22);
}

bool write_ppm(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6 %d %d 255\n", framebuffer_width, framebuffer_height);
  for (int i = 0; i < framebuffer_width * framebuffer_height; ++i) {
    const std::uint32_t c = framebuffer_pixels[i];
    const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                  static_cast<unsigned char>(c)};
    std::fwrite(rgb, 1, 3, file);
  }
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: picture_sheet [out.ppm]\n"
      "Draws the game's fonts, cursor frames, button and icon on one sheet and writes it as a\n"
      "binary PPM image (default: pictures.ppm).\n"
      "Exit status: 0 written, 1 a picture did not convert or the file could not be written, 2 usage.\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::uint32_t> pixels(kFramebufferCapacityPixels);
  framebuffer_pixels = pixels.data();
  framebuffer_width = 400;
  framebuffer_height = 200;
  refresh_framebuffer_geometry();
  if (prepare_game_images() == 0) {
    std::fputs("picture_sheet: a picture did not convert\n", stderr);
    return 1;
  }
  fill_background();
  for (int font = 0; font < kGameFontCount; ++font) draw_font_rows(font, 4 + font * 46);
  for (int f = 0; f < kCursorFrameCount; ++f) draw_image(game_pictures().cursorFrames[f], 8 + f * 22, 145);
  draw_image(game_pictures().newPuzzleButton, 210, 147);
  const auto icon = window_icon_pixels();
  for (int y = 0; y < kGameIconSize; ++y)
    for (int x = 0; x < kGameIconSize; ++x)
      if (icon[y * kGameIconSize + x] != kWindowIconTransparentKey)
        pixels[(140 + y) * framebuffer_width + 240 + x] = icon[y * kGameIconSize + x];
  set_font(&game_pictures().fonts[0]);
  print_text(-1, 184, ".. loading ..");
  return write_ppm(argc > 1 ? argv[1] : "pictures.ppm") ? 0 : 1;
}
