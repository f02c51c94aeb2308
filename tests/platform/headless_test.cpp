// The headless back-end's own promises that other areas build their tests on: the wave
// device counts exactly what the test advances, threads run, frames can be written out.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/headless/headless.h"
#include "platform/present.h"
#include "platform/thread.h"
#include "platform/wave_out.h"

namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { headless_reset(); }
  void TearDown() override { headless_reset(); }
};

TEST_F(HeadlessTest, TheWaveDeviceCountsOnlyWhatTheTestPlaysWhileItLoops) {
  std::array<std::uint8_t, 64> ring{};
  PlatformWaveOut* device = wave_out_open(WaveFormat{});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(wave_out_open(WaveFormat{}), nullptr);  // one device at a time
  headless_wave_advance(100);                        // not playing yet: nothing counts
  ASSERT_EQ(wave_out_play_looping(device, ring), 1);
  EXPECT_EQ(headless_wave_ring().data(), ring.data());

  std::uint32_t bytes = 7;
  ASSERT_EQ(wave_out_bytes_played(device, &bytes), 1);
  EXPECT_EQ(bytes, 0u);
  headless_wave_advance(100);  // past the end of the ring: the count goes on
  headless_wave_advance(0xFFFFFFFF);  // and wraps as a 32-bit count
  ASSERT_EQ(wave_out_bytes_played(device, &bytes), 1);
  EXPECT_EQ(bytes, 99u);

  wave_out_reset(device);
  EXPECT_FALSE(headless_wave_playing());
  EXPECT_TRUE(headless_wave_ring().empty());
  wave_out_close(device);
  EXPECT_FALSE(headless_wave_open());
}

TEST_F(HeadlessTest, ARefusedDeviceOrThreadIsNull) {
  headless_refuse(HeadlessRefusal::wave_open);
  EXPECT_EQ(wave_out_open(WaveFormat{}), nullptr);
  headless_refuse(HeadlessRefusal::thread_start);
  EXPECT_EQ(platform_thread_start([](void*) {}, nullptr), nullptr);
}

TEST_F(HeadlessTest, AThreadRunsItsEntryWithItsArgumentBeforeTheJoinReturns) {
  std::atomic<int> value{0};
  PlatformThread* thread = platform_thread_start([](void* argument) { static_cast<std::atomic<int>*>(argument)->store(42); }, &value);
  ASSERT_NE(thread, nullptr);
  platform_thread_join(thread);
  EXPECT_EQ(value.load(), 42);
}

// A 5-6-5 frame presented through the headless device comes back as 0x00RRGGBB, in the
// PPM file too, so a person can look at what the display showed.
TEST_F(HeadlessTest, APresentedFrameIsWrittenOutAsAnImage) {
  headless_set_pixel_format({true, 16, 0xF800, 0x7E0, 0x1F});
  headless_set_row_padding(6);
  WindowDesc desc;
  desc.outer = {0, 0, 100, 100};
  PlatformWindow* window = platform_window_create(desc);
  PlatformPresenter* presenter = presenter_create();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(presenter, nullptr);
  ASSERT_EQ(presenter_set_ownership(presenter, window, ScreenOwnership::shared_window), 1);
  PlatformSurface* primary = presenter_create_primary(presenter, 0);
  PlatformSurface* surface = presenter_create_offscreen(presenter, 2, 2);
  SurfaceLock lock;
  ASSERT_EQ(surface_lock(surface, &lock), 1);
  EXPECT_EQ(lock.pitch, 2 * 2 + 6);
  const std::uint16_t red = 0xF800;
  const std::uint16_t blue = 0x001F;
  std::memcpy(lock.pixels + 2, &red, 2);                 // (1, 0)
  std::memcpy(lock.pixels + lock.pitch, &blue, 2);       // (0, 1)
  surface_unlock(surface);
  ASSERT_EQ(surface_blit_to_window(primary, surface, 2, 2, window), 1);
  EXPECT_EQ(headless_frame_pixel(1, 0), 0xF80000u);
  EXPECT_EQ(headless_frame_pixel(0, 1), 0x0000F8u);

  const std::string path = ::testing::TempDir() + "headless_frame.ppm";
  ASSERT_EQ(headless_write_frame_ppm(path.c_str()), 1);
  std::ifstream file(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string header = "P6\n2 2\n255\n";
  ASSERT_EQ(content.size(), header.size() + 12);
  EXPECT_EQ(content.substr(0, header.size()), header);
  EXPECT_EQ(std::string(content, header.size(), 12),
            std::string("\0\0\0\xF8\0\0\0\0\xF8\0\0\0", 12));
  std::remove(path.c_str());

  surface_release(surface);
  surface_release(primary);
  presenter_release(presenter);
  platform_window_destroy(window);
}

}  // namespace
