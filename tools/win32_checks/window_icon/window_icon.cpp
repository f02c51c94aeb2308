// window_icon: writes the game's window icon (game/pictures.h) as a Windows icon file, for the
// 32-bit Windows build's resource "IDI_MAIN". Two images: the 32 x 32 picture itself and a
// 16 x 16 one averaged from it, both 32-bit with alpha and the 1-bit mask, the see-through key
// transparent in both. A build tool on the build machine; one thread; exits.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "base/byte_writer.h"
#include "game/pictures.h"

namespace {

constexpr int kSize = kGameIconSize;

struct Picture {
  int size = 0;
  std::vector<std::uint32_t> argb;  // rows top to bottom; alpha 0 or 0xFF
};

Picture full_size(std::span<const std::uint32_t, kSize * kSize> pixels) {
  Picture picture{kSize, std::vector<std::uint32_t>(pixels.size())};
  for (std::size_t i = 0; i < pixels.size(); ++i)
    picture.argb[i] = pixels[i] == kWindowIconTransparentKey ? 0 : (0xFF000000u | (pixels[i] & 0xFFFFFF));
  return picture;
}

// Each small pixel is the mean of the opaque pixels of its 2 x 2 square, see-through when all
// four are, so the one-pixel grid lines do not vanish as they would in plain sampling.
Picture half_size(const Picture& big) {
  const int size = big.size / 2;
  Picture small{size, std::vector<std::uint32_t>(std::size_t(size * size))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<std::uint32_t, 3> sum{};
      std::uint32_t opaque = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const std::uint32_t p = big.argb[std::size_t((2 * y + dy) * big.size + 2 * x + dx)];
          if (p == 0) continue;
          ++opaque;
          for (int c = 0; c < 3; ++c) sum[std::size_t(c)] += (p >> (16 - 8 * c)) & 0xFF;
        }
      }
      if (opaque == 0) continue;
      small.argb[std::size_t(y * size + x)] =
          0xFF000000u | (sum[0] / opaque) << 16 | (sum[1] / opaque) << 8 | (sum[2] / opaque);
    }
  }
  return small;
}

int mask_row_bytes(int size) { return (size + 31) / 32 * 4; }

std::uint32_t image_bytes(int size) {
  return 40 + std::uint32_t(size * size * 4) + std::uint32_t(mask_row_bytes(size) * size);
}

// One icon image: the bitmap header (height doubled: colour rows, then mask rows), the BGRA
// rows bottom to top, then the mask rows bottom to top with 1 for see-through.
void write_image(ByteWriter& out, const Picture& picture) {
  const int size = picture.size;
  out.u32(40);
  out.u32(std::uint32_t(size));
  out.u32(std::uint32_t(size * 2));
  out.u16(1);
  out.u16(32);
  out.u32(0);  // no compression
  out.u32(image_bytes(size) - 40);
  for (int i = 0; i < 4; ++i) out.u32(0);  // resolution, palette
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) out.u32(picture.argb[std::size_t(y * size + x)]);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(std::size_t(mask_row_bytes(size)), 0);
    for (int x = 0; x < size; ++x)
      if (picture.argb[std::size_t(y * size + x)] == 0) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    for (std::uint8_t b : row) out.u8(b);
  }
}

std::vector<std::uint8_t> icon_file(std::span<const Picture> pictures) {
  ByteWriter out;
  out.u16(0);
  out.u16(1);  // an icon, not a cursor
  out.u16(std::uint32_t(pictures.size()));
  std::uint32_t offset = 6 + 16 * std::uint32_t(pictures.size());
  for (const Picture& picture : pictures) {
    out.u8(std::uint32_t(picture.size));
    out.u8(std::uint32_t(picture.size));
    out.u8(0);  // no palette
    out.u8(0);
    out.u16(1);
    out.u16(32);
    out.u32(image_bytes(picture.size));
    out.u32(offset);
    offset += image_bytes(picture.size);
  }
  for (const Picture& picture : pictures) write_image(out, picture);
  return out.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: window_icon <output.ico>\n"
      "Writes the game's window icon, 32 x 32 and 16 x 16, as a Windows icon file.\n"
      "Exit status: 0 written, 1 the file could not be written, 2 usage.\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Picture big = full_size(window_icon_pixels());
  const std::array<Picture, 2> pictures{big, half_size(big)};
  const std::vector<std::uint8_t> bytes = icon_file(pictures);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "window_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "window_icon: writing %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}
