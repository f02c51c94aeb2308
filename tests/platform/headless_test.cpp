// The headless back-end's own promises that other areas build their tests on, and the wave
// ring's handover that every back-end plays through: the wave device plays exactly what the
// test advances (on its thread or a reader thread of the device's own), a block is played only
// for the lap it was written for, threads run, frames can be written out.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/present.h"
#include "platform/thread.h"
#include "platform/wave_out.h"
#include "platform/wave_ring.h"

namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { headless_reset(); }
  void TearDown() override { headless_reset(); }
};

// A ring of three 2-frame blocks whose frames say which block number they were written for.
struct SmallRing {
  static constexpr std::int32_t kBlockFrames = 2;
  std::array<std::uint32_t, 6> frames{};
  WaveRing ring;
  SmallRing() {
    wave_ring_reset(ring, {reinterpret_cast<const std::uint8_t*>(frames.data()), sizeof(frames)}, 4, kBlockFrames);
  }
  void write(std::uint64_t block) {
    const std::size_t place = static_cast<std::size_t>(block % 3) * kBlockFrames;
    frames[place] = frames[place + 1] = static_cast<std::uint32_t>(block + 1);
    wave_ring_publish(ring, block);
  }
  std::vector<std::uint32_t> play(std::size_t frame_count) {
    std::vector<std::uint32_t> out(frame_count, 0xDEADBEEF);
    wave_ring_play(ring, {reinterpret_cast<std::uint8_t*>(out.data()), frame_count * 4});
    return out;
  }
};

TEST_F(HeadlessTest, TheRingPlaysABlockOnlyForTheLapItWasWrittenForAndSilenceOtherwise) {
  SmallRing small;
  for (std::uint64_t block = 0; block < 3; ++block) small.write(block);
  EXPECT_EQ(small.play(3), (std::vector<std::uint32_t>{1, 1, 2}));  // a piece need not end on a block
  small.write(3);                                                    // block 0's place, a lap on
  EXPECT_EQ(small.play(5), (std::vector<std::uint32_t>{2, 3, 3, 4, 4}));
  EXPECT_EQ(wave_ring_late_blocks(small.ring), 0u);
  // Blocks 4 and 5 were never written: their places still hold blocks 1 and 2, which are not
  // replayed; block 6 is written once the device is already in it and stays silent to its end.
  EXPECT_EQ(small.play(5), (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
  small.write(6);
  small.write(7);
  EXPECT_EQ(small.play(3), (std::vector<std::uint32_t>{0, 8, 8}));
  EXPECT_EQ(wave_ring_late_blocks(small.ring), 3u);
  EXPECT_EQ(wave_ring_frames_played(small.ring), 16u);
}

TEST_F(HeadlessTest, ARingOfTheWrongShapeIsRefusedAndPlaysSilence) {
  std::array<std::uint8_t, 24> bytes{};
  WaveRing ring;
  const struct {
    std::size_t size;
    std::int32_t frameBytes, blockFrames;
  } shapes[] = {{24, 4, 0}, {24, 0, 2}, {24, 4, 4}, {0, 4, 2}, {20, 4, 2}};
  for (const auto& shape : shapes) {
    EXPECT_EQ(wave_ring_reset(ring, std::span(bytes).first(shape.size), shape.frameBytes, shape.blockFrames), 0)
        << shape.size << " bytes, " << shape.frameBytes << " x " << shape.blockFrames;
    EXPECT_EQ(ring.blockCount, 0);
  }
  std::array<std::uint8_t, 8> out;
  out.fill(7);
  wave_ring_play(ring, out);
  EXPECT_EQ(out, (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(wave_ring_frames_played(ring), 0u);
  std::vector<std::uint8_t> too_many(std::size_t{kWaveRingMaxBlocks + 1} * 8);
  EXPECT_EQ(wave_ring_reset(ring, too_many, 4, 2), 0);
}

// A device that reads the ring's memory itself: the poll's 32-bit byte count goes on in 64
// bits, and every block it has entered without a refill for that lap is late.
TEST_F(HeadlessTest, APolledPositionCountsOnPastTheWrapAndCountsTheBlocksEnteredUnwritten) {
  SmallRing small;
  for (std::uint64_t block = 0; block < 3; ++block) small.write(block);
  wave_ring_note_bytes_played(small.ring, 4 * 4);  // into block 2
  EXPECT_EQ(wave_ring_frames_played(small.ring), 4u);
  EXPECT_EQ(wave_ring_late_blocks(small.ring), 0u);
  wave_ring_note_bytes_played(small.ring, 9 * 4);  // blocks 3 and 4 entered unwritten
  EXPECT_EQ(wave_ring_late_blocks(small.ring), 2u);
  small.ring.lastDeviceBytes = 0xFFFFFFF0;  // as if the device had counted that far
  wave_ring_note_bytes_played(small.ring, 8);
  EXPECT_EQ(wave_ring_frames_played(small.ring), 9u + 6);
}

// The handover under two threads, as SDL's callback meets the output thread: many thousands
// of blocks, the reader sometimes running ahead of the writer. Every block is played whole or
// as silence (never torn, never a lap old), and the late ones are exactly the silent ones.
TEST_F(HeadlessTest, TheRingHandsBlocksOverBetweenAWriterAndAReaderThread) {
  constexpr std::int32_t kBlockFrames = 32;
  constexpr std::int32_t kPlaces = 6;
  constexpr std::uint64_t kBlocks = 20000;
  std::array<std::uint32_t, kBlockFrames * kPlaces> memory{};
  WaveRing ring;
  ASSERT_EQ(wave_ring_reset(ring, {reinterpret_cast<const std::uint8_t*>(memory.data()), sizeof(memory)}, 4, kBlockFrames), 1);
  std::atomic<std::uint64_t> written{0};
  auto write = [&](std::uint64_t block) {
    std::uint32_t* place = memory.data() + (block % kPlaces) * kBlockFrames;
    for (std::int32_t i = 0; i < kBlockFrames; ++i) place[i] = static_cast<std::uint32_t>(block + 1);
    wave_ring_publish(ring, block);
    written.store(block + 1, std::memory_order_release);
  };
  for (std::uint64_t block = 0; block < kPlaces; ++block) write(block);
  std::thread writer([&] {
    std::uint64_t next = kPlaces;
    while (next < kBlocks) {
      const std::uint64_t playing = wave_ring_frames_played(ring) / kBlockFrames;
      if (next <= playing) next = playing + 1;
      while (next < playing + kPlaces && next < kBlocks) write(next++);
      std::this_thread::yield();
    }
  });
  std::uint64_t silent = 0, sounding = 0;
  std::array<std::uint32_t, 45> piece{};  // not a whole number of blocks
  std::vector<int> seen(kBlocks, 0);      // per block: 1 sounding, 2 silent, 3 both (torn)
  for (std::uint64_t frame = 0; frame + piece.size() <= kBlocks * kBlockFrames;) {
    // Mostly the reader waits until the writer is ahead, as a device at real time would;
    // every 50th piece it runs on regardless.
    while ((frame / 45) % 50 != 0 && written.load(std::memory_order_acquire) <= (frame + piece.size()) / kBlockFrames + 1 &&
           written.load(std::memory_order_acquire) < kBlocks) {
      std::this_thread::yield();
    }
    wave_ring_play(ring, {reinterpret_cast<std::uint8_t*>(piece.data()), sizeof(piece)});
    for (const std::uint32_t value : piece) {
      const std::uint64_t block = frame++ / kBlockFrames;
      ASSERT_TRUE(value == 0 || value == block + 1) << "block " << block << " played " << value;
      seen[block] |= value == 0 ? 2 : 1;
    }
  }
  writer.join();
  for (const int verdict : seen) {
    ASSERT_NE(verdict, 3) << "a block was played partly silent";
    silent += verdict == 2;
    sounding += verdict == 1;
  }
  EXPECT_EQ(wave_ring_late_blocks(ring), silent);
  EXPECT_GT(sounding, kBlocks / 2);
}

TEST_F(HeadlessTest, TheWaveDevicePlaysOnlyWhileItLoopsOnTheTestsThreadOrItsOwn) {
  for (const bool reader_thread : {false, true}) {
    SCOPED_TRACE(reader_thread ? "reader thread" : "test's thread");
    headless_reset();
    headless_wave_use_reader_thread(reader_thread);
    headless_wave_keep_capture(1 << 16);
    SmallRing small;
    for (std::uint64_t block = 0; block < 3; ++block) small.write(block);
    PlatformWaveOut* device = wave_out_open(WaveFormat{});
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(wave_out_open(WaveFormat{}), nullptr);  // one device at a time
    headless_wave_advance(8);                          // not playing yet: silence that does not count
    ASSERT_EQ(wave_out_play_looping(device, &small.ring), 1);
    EXPECT_EQ(headless_wave_ring().data(), reinterpret_cast<const std::uint8_t*>(small.frames.data()));
    headless_wave_advance(5 * 4);
    std::uint64_t frames = 7;
    ASSERT_EQ(wave_out_frames_played(device, &frames), 1);
    EXPECT_EQ(frames, 5u);
    wave_out_reset(device);
    EXPECT_FALSE(headless_wave_playing());
    EXPECT_TRUE(headless_wave_ring().empty());
    EXPECT_EQ(wave_out_frames_played(device, &frames), 0);
    const std::vector<std::uint8_t> captured = headless_wave_captured();
    ASSERT_EQ(captured.size(), 28u);
    std::vector<std::uint32_t> words(7);
    std::memcpy(words.data(), captured.data(), captured.size());
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 3}));
    wave_out_close(device);
    EXPECT_FALSE(headless_wave_open());
  }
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
