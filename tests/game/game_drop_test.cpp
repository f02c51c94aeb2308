// Files dropped on the running game (headless back-end, scripted drop events): a module
// replaces the music, any other file is described in the debug log, which the platform is asked
// to show, and the game goes on running and playing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diag/log.h"
#include "diag/s3m_inspect.h"
#include "display/display.h"
#include "display/internal.h"
#include "game/music.h"
#include "game/pictures.h"
#include "game/render.h"
#include "game/startup.h"
#include "platform/headless/headless.h"
#include "player/player.h"
#include "support/s3m_writer.h"
#include "support/xm_writer.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder with the debug log in it, and starts the game, its
// images and its board before any drop.
class GameDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_reset_for_tests();
    headless_reset();
    headless_set_tick_count(100000);
    folder = fs::temp_directory_path() / ("quorrbal_game_drop_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(folder);
    logFile = (folder / "debug.log").string();
    log_clear_at(logFile.c_str());  // the log goes to the test's folder
    ASSERT_EQ(game_startup(), 1);
    ASSERT_EQ(prepare_game_images(), 1);
    prepare_game_board();
  }
  void TearDown() override {
    switch_module("");
    diag_reset();
    display_reset_for_tests();
    headless_reset();
    fs::remove_all(folder);
  }

  // Returns the file's full path, used both as the drop event's payload and in the checks.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }

  void drop(const std::string& path) {
    // The event keeps only path's character pointer; the caller's string outlives run_frame, which
    // handles the event.
    headless_push_event({EventKind::drop, 0, 0, path.c_str()});
    ASSERT_EQ(run_frame(), 1);
  }

  fs::path folder;
  std::string logFile;
};

TEST_F(GameDropTest, AnS3mFileIsDescribedInTheLogWhichIsShownAndTheGameGoesOn) {
  S3mModule module;
  module.patterns.resize(1);
  drop(write("song.s3m", s3m_bytes(module)));
  // The log is the only file the platform is asked to open.
  EXPECT_EQ(headless_opened_files(), std::vector<std::string>{logFile});
  std::ifstream log(logFile);
  std::string first;
  std::getline(log, first);
  EXPECT_TRUE(first.starts_with("enter load s3m")) << first;
  // The game still runs a frame after the inspection.
  EXPECT_EQ(run_frame(), 1);
}

TEST_F(GameDropTest, AnXmFileReplacesTheMusicAndANonModuleSilencesIt) {
  XmModule tune;
  tune.add_pattern(8);
  drop(write("tune.xm", xm_bytes(tune)));
  ASSERT_NE(current_music(), nullptr);
  EXPECT_EQ(player_mixing_context(), current_music());
  // Dropped music is not written to the log, so nothing is opened.
  EXPECT_TRUE(headless_opened_files().empty()) << "music is not inspected";

  // Three bytes named .xm go the music route but are no module, so the music stops while frames
  // keep running.
  drop(write("noise.xm", {1, 2, 3}));
  EXPECT_EQ(current_music(), nullptr);
  EXPECT_EQ(run_frame(), 1);
}

}  // namespace
