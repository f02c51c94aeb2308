// The music hookup: the memory stream, switching to dropped modules (good, truncated, not a
// module at all), the buffers it gives back, and the exit fade; on the headless wave device,
// with the real output thread running.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/registry.h"
#include "game/drop.h"
#include "game/internal.h"
#include "game/music.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "player/player.h"
#include "support/xm_writer.h"

namespace {

namespace fs = std::filesystem;

TEST(MemoryStream, ReadsAndSeeksStayInsideTheData) {
  std::array<std::uint8_t, 200> data{};
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  MemoryStream stream{200, 0, data.data()};
  ASSERT_EQ(stream_open(&stream), &stream);
  std::array<std::uint8_t, 100> out{};
  stream_seek(&stream, 190, 0);
  stream_read(out.data(), 100, &stream);
  EXPECT_EQ(out[0], 190);
  EXPECT_EQ(out[9], 199);
  EXPECT_EQ(out[10], 0) << "only the 10 bytes there were copied";
  EXPECT_EQ(stream_tell(&stream), 200);

  const struct {
    std::int32_t start, offset, origin, expected;
  } seeks[] = {
      {10, 50, 2, 200},       // from the end, past it: the end
      {10, -20, 2, 180},      // from the end
      {10, 5, 1, 15},         // from here
      {10, 5, 0x101, 15},     // only the low 8 bits of the origin count
      {10, 7, 3, 10},         // an unknown origin changes nothing
      {10, -50, 1, 0},        // before the start: the start
      {10, -500, 2, 0},
      {10, INT32_MAX, 1, 200},
  };
  for (const auto& s : seeks) {
    stream.position = s.start;
    EXPECT_EQ(stream_seek(&stream, s.offset, s.origin), &stream);
    EXPECT_EQ(stream_tell(&stream), s.expected) << s.offset << " from " << s.origin;
  }
  stream_read(out.data(), -5, &stream);  // a negative length reads nothing
  EXPECT_EQ(stream_tell(&stream), 200);
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_reset();
    headless_set_tick_count(100000);
    folder = fs::temp_directory_path() / ("quorrbal_music_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                          "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    start_embedded_music({});  // registers the stream hooks
  }
  void TearDown() override {
    switch_module("");  // nothing to read: the music stops and every buffer is given back
    EXPECT_EQ(current_music(), nullptr);
    EXPECT_EQ(game_state.music.buffer.data, nullptr);
    headless_reset();
    fs::remove_all(folder);
  }

  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }

  static std::vector<std::uint8_t> module_bytes() {
    XmModule module;
    module.channels = 2;
    module.add_pattern(16);
    module.set(0, 0, 0, {.note = 49, .instrument = 1});
    module.instruments.resize(1);
    module.instruments[0].samples = {XmSample::of(std::vector<std::int16_t>(500, 3000), true).loop(1, 0, 500)};
    return xm_bytes(module);
  }

  fs::path folder;
};

TEST_F(MusicTest, ADroppedModuleReplacesTheMusicAndFreesThePreviousFile) {
  const std::string tune = write("tune.xm", module_bytes());
  EXPECT_EQ(switch_module(tune.c_str()), 1);
  ModuleContext* first = current_music();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(player_current_context(), first);
  void* first_buffer = game_state.music.buffer.data;
  const std::size_t registered = registry_count(nullptr);

  EXPECT_EQ(switch_module(tune.c_str()), 1);
  EXPECT_NE(game_state.music.buffer.data, nullptr);
  EXPECT_EQ(registry_count(nullptr), registered) << "the first file's block was given back";
  EXPECT_NE(first_buffer, nullptr);
}

TEST_F(MusicTest, AFileThatIsNoModuleLeavesTheGameSilentAndSkipsTheExitFade) {
  EXPECT_EQ(switch_module(write("notes.xm", {'h', 'e', 'l', 'l', 'o'}).c_str()), 0);
  EXPECT_EQ(current_music(), nullptr);
  EXPECT_EQ(player_mixing_context(), nullptr);
  const std::uint32_t before = platform_tick_count();
  stop_music();
  EXPECT_EQ(platform_tick_count(), before) << "no fade and no wait";
}

TEST_F(MusicTest, TheDropRuleSendsModulesToTheMusic) {
  set_drop_routes({switch_module, nullptr});
  on_file_dropped(write("tune.xm", module_bytes()).c_str());
  EXPECT_NE(current_music(), nullptr);
  on_file_dropped(write("tune.it", module_bytes()).c_str());  // ignored: the music plays on
  EXPECT_NE(current_music(), nullptr);
  set_drop_routes({});
}

// Switches between good, truncated and non-module files, with the output thread mixing what
// plays (LeakSanitizer and ThreadSanitizer watch this one).
TEST_F(MusicTest, FiveHundredSwitchesLeakAndCrashNothing) {
  const std::vector<std::uint8_t> good = module_bytes();
  const std::vector<std::string> files = {
      write("good.xm", good),
      write("cut.xm", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))),
      write("header.xm", std::vector<std::uint8_t>(good.begin(), good.begin() + 80)),
      write("text.xm", {'n', 'o', 't', ' ', 'x', 'm'}),
      (folder / "missing.xm").string(),
  };
  const std::size_t registered = registry_count(nullptr);
  int started = 0;
  for (int i = 0; i < 500; ++i) {
    started += switch_module(files[static_cast<std::size_t>(i) % files.size()].c_str());
    headless_wave_advance(884 * 4);
  }
  EXPECT_EQ(started, 300) << "the whole file and the two cut ones play (what is missing is silence)";
  EXPECT_LE(registry_count(nullptr), registered + 1);
}

}  // namespace
