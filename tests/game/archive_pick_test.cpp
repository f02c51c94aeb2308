// The archive pick at start-up: which member of "./tavoro.rar" is picked, how many random
// values it draws (they fix the first puzzle), and the music it plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/writer.h"
#include "base/registry.h"
#include "display/display.h"
#include "display/internal.h"
#include "game/archive_pick.h"
#include "game/internal.h"
#include "game/music.h"
#include "game/random.h"
#include "game/startup.h"
#include "platform/headless/headless.h"
#include "player/player.h"
#include "support/xm_writer.h"

namespace {

namespace fs = std::filesystem;

// A scripted source: 100, 101, 102, ... and a count of the draws.
int draws = 0;
int scripted_rand() { return 100 + draws++; }

std::vector<std::uint8_t> tune(std::uint16_t channels) {
  XmModule module;
  module.channels = channels;
  module.add_pattern(8);
  return xm_bytes(module);
}

class ArchivePickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_reset_for_tests();
    headless_reset();
    folder = fs::temp_directory_path() / ("quorrbal_pick_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(folder);
    previous = fs::current_path();
    fs::current_path(folder);  // the pick looks for ./tavoro.rar
    draws = 0;
    set_random_source(scripted_rand);
  }
  void TearDown() override {
    switch_module("");
    set_random_source(nullptr);
    display_reset_for_tests();
    headless_reset();
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  // The data archive of three XM members of 2, 3 and 4 channels, solid and encrypted as the
  // game's own is.
  void write_archive(int members) {
    std::vector<std::vector<std::uint8_t>> tunes;
    std::vector<WriterMember> entries;
    for (int m = 0; m < members; ++m) tunes.push_back(tune(static_cast<std::uint16_t>(2 + m)));
    const char* names[] = {"one.xm", "two.xm", "three.xm"};
    for (int m = 0; m < members; ++m) entries.push_back({names[m], tunes[static_cast<std::size_t>(m)]});
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(archive_write(bytes, entries, {.solid = true, .password = kDataArchivePassword}), 1);
    std::ofstream("tavoro.rar", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path folder, previous;
};

TEST_F(ArchivePickTest, ThreeMembersDrawOneValueAndTheMemberItPicksPlays) {
  write_archive(3);
  ASSERT_EQ(game_startup(), 1);
  EXPECT_EQ(draws, 3) << "two for the seed, one for the pick";
  ASSERT_NE(current_music(), nullptr);
  EXPECT_EQ(current_music()->channelCount, 2 + 102 % 3) << "the third value, 102, picks member 0";
  EXPECT_EQ(player_mixing_context(), current_music());
  EXPECT_EQ(game_rand(), 103) << "the first puzzle starts from the second value after seeding";
}

// The pick itself: a random value v takes member v % 3 of three, counted in archive order, and
// hands back that member's bytes.
TEST_F(ArchivePickTest, TheRandomValueNamesTheMemberInArchiveOrder) {
  write_archive(3);
  const struct {
    int value;
    int member;
  } cases[] = {{102, 0}, {103, 1}, {104, 2}};
  for (const auto& c : cases) {
    draws = c.value - 100;  // the next draw gives c.value
    const LoadedModule picked = pick_archive_member(1);
    ASSERT_NE(picked.data, nullptr) << c.value;
    const auto* bytes = static_cast<const std::uint8_t*>(picked.data);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + picked.size), tune(static_cast<std::uint16_t>(2 + c.member)))
        << "value " << c.value << " picks member " << c.member;
    registry_free(picked.data, nullptr);
  }
}

TEST_F(ArchivePickTest, WithoutTheArchiveOrItsMembersNothingIsDrawn) {
  ASSERT_EQ(game_startup(), 1);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(game_state.music.buffer.data, nullptr);

  display_reset_for_tests();
  switch_module("");
  draws = 0;
  write_archive(0);
  ASSERT_EQ(game_startup(), 1);
  EXPECT_EQ(draws, 2) << "an archive that lists no members draws nothing";
}

TEST_F(ArchivePickTest, AMemberThatIsNoModuleLeavesTheEmbeddedMusic) {
  std::vector<std::uint8_t> bytes;
  const std::vector<std::uint8_t> text(300, 'x');
  const WriterMember member{"notes.txt", text};
  ASSERT_EQ(archive_write(bytes, std::span(&member, 1), {.password = kDataArchivePassword}), 1);
  std::ofstream("tavoro.rar", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(game_startup(), 1);
  EXPECT_EQ(draws, 3);
  EXPECT_NE(game_state.music.buffer.data, nullptr) << "the member is kept until the first switch";
  if (!embedded_module().empty()) {
    EXPECT_NE(current_music(), nullptr) << "the embedded module plays instead";
  }
}

}  // namespace
